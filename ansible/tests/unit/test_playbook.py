"""The modules as Ansible runs them: packed with their module_utils, over a connection."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import ANSIBLE_DIR, answer, card

PLAYBOOK = '''
- hosts: relay
  gather_facts: false
  tasks:
    - name: Telnet off, in check mode with diff
      quillon.cards.card_settings:
        card: "1358954538"
        services: {telnet: off}
        password: "{{ card_password }}"
      check_mode: true
      diff: true
      register: planned
    - name: Telnet off
      quillon.cards.card_settings:
        card: "1358954538"
        services: {telnet: off}
        password: "{{ card_password }}"
      register: applied
    - ansible.builtin.copy:
        content: "{{ {'planned': planned, 'applied': applied} | to_json }}"
        dest: "{{ results }}"
      check_mode: false
      diff: false
'''

SECRET = 'Pl4ybook-pw'


@pytest.mark.skipif(not shutil.which('ansible-playbook'), reason='ansible-core not installed')
def test_a_playbook_plans_then_applies_and_shows_no_password(cli, tmp_path):
    cli.reply('plan', rc=2, stdout=answer([card(1358954538, 'pending',
                                                [('services.telnet', 23, 'off')])]))
    cli.reply('apply', stdout=answer([card(1358954538, 'changed',
                                           [('services.telnet', 23, 'off')])]))
    (tmp_path / 'play.yml').write_text(PLAYBOOK)
    results = tmp_path / 'results.json'
    env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=ANSIBLE_DIR, ANSIBLE_NOCOLOR='1',
               ANSIBLE_LOCAL_TEMP=str(tmp_path / 'ansible-tmp'),
               ANSIBLE_PYTHON_INTERPRETER='/usr/bin/python3', ANSIBLE_RETRY_FILES_ENABLED='0')
    play = subprocess.run(
        ['ansible-playbook', '-i', 'relay,', '-c', 'local', str(tmp_path / 'play.yml'),
         '-e', 'ansible_host=localhost', '-e', 'card_password=%s' % SECRET,
         '-e', 'results=%s' % results, '-v'],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
        timeout=300)
    assert play.returncode == 0, play.stdout
    outcome = json.loads(results.read_text())
    assert outcome['planned']['changed'] and outcome['applied']['changed']
    assert outcome['planned']['diff'] == {'before': {'1358954538': {'services.telnet': 23}},
                                          'after': {'1358954538': {'services.telnet': 'off'}}}
    assert 'services.telnet' in play.stdout  # the diff shown
    assert SECRET not in play.stdout
    assert cli.commands() == ['plan', 'apply']
    assert all(SECRET not in arg for call in cli.calls for arg in call['argv'])
