"""What every module shares: running quillon-cli, reading its JSON, handing it passwords."""

import json

import pytest

from conftest import SCHEMA, answer, card, record, shown


@pytest.mark.parametrize('stdout, rc, stderr, says', [
    pytest.param({'schema': 2, 'cards': []}, 0, '', 'JSON schema 2', id='newer-schema'),
    pytest.param({'cards': []}, 0, '', 'JSON schema None', id='no-schema'),
    pytest.param([record(1358954538)], 0, '', 'not an object', id='bare-array'),
    pytest.param('Serial Number  MAC Address\n', 0, '', 'not JSON', id='table-not-json'),
    pytest.param(None, 1, 'quillon-cli: raw frames cannot be captured on eth1\n',
                 'exit status 1): quillon-cli: raw frames cannot be captured', id='exit-1'),
    pytest.param(None, 0, '', 'no message', id='silent'),
])
def test_an_answer_that_cannot_be_read_fails_the_task_saying_why(cli, run, stdout, rc, stderr,
                                                                 says):
    cli.reply('list', stdout=stdout, rc=rc, stderr=stderr)
    outcome = run('card_facts', {})
    assert outcome.rc == 1 and outcome.failed
    assert says in outcome.result['msg']


def test_global_options_come_before_the_command_and_json_is_asked(cli, run):
    cli.reply('list', stdout=answer([]))
    run('card_facts', {'adapters': ['eth1', 'eth2'], 'demo': True})
    assert cli.call('list')['argv'] == ['--demo', '--adapter', 'eth1', '--adapter', 'eth2',
                                        'list', '--json']


def test_a_relay_without_quillon_cli_fails_the_task(cli, run):
    outcome = run('card_facts', {'cli_path': 'quillon-cli-not-installed'})
    assert outcome.failed and 'quillon-cli-not-installed' in outcome.result['msg']


SECRET = 'S3cret-pw'
OTHER = 'Other-pw9'
NEW = 'N3w-pw'

# Every module that takes a password, with answers that make it go all the way to writing.
PASSWORD_CASES = [
    pytest.param('card_settings', {'card': '1358954538', 'services': {'telnet': False},
                                   'password': SECRET},
                 {'apply': dict(stdout=answer([card(1358954538, 'changed',
                                                    [('services.telnet', 23, 'off')])]))},
                 {'--password-file': SECRET + '\n'}, id='settings'),
    pytest.param('card_state', {'state': {'version': 1, 'cards': []}, 'password': SECRET},
                 {'apply': dict(stdout=answer([card(1358954538, 'changed')]))},
                 {'--password-file': SECRET + '\n'}, id='state-password'),
    pytest.param('card_state', {'src': '/etc/quillon/site.yml',
                                'credentials': {'*': OTHER, '1358954538': SECRET}},
                 {'apply': dict(stdout=answer([card(1358954538, 'changed')]))},
                 {'--credentials': '1358954538 %s\n* %s\n' % (SECRET, OTHER)},
                 id='state-credentials'),
    pytest.param('card_password', {'card': '1358954538', 'password': SECRET,
                                   'new_password': NEW},
                 {'show': dict(stdout=shown(1358954538)),
                  'passwd': dict(stdout=answer([card(1358954538, 'changed',
                                                     [('password', 'set', 'changed')])]))},
                 {'--password-file': SECRET + '\n', '--new-password-file': NEW + '\n'},
                 id='password'),
    pytest.param('card_firmware', {'image': '/srv/qn.bin', 'all': True,
                                   'credentials': {'*': SECRET}},
                 {'upgrade': dict(stdout=answer([card(1358954538, 'confirmed')]))},
                 {'--password-file': SECRET + '\n'}, id='firmware'),
    pytest.param('card_firmware', {'image': '/srv/qn.bin', 'all': True,
                                   'credentials': {'*': OTHER, '1358954538': SECRET}},
                 {'upgrade': dict(stdout=answer([card(1358954538, 'confirmed')]))},
                 {'--credentials': '1358954538 %s\n* %s\n' % (SECRET, OTHER)},
                 id='firmware-credentials'),
    pytest.param('card_audit', {'password': SECRET, 'fail_on': 'never'},
                 {'audit': dict(stdout=dict(SCHEMA, findings=[], summary={}))},
                 {'--password-file': SECRET + '\n'}, id='audit'),
]


@pytest.mark.parametrize('module, args, replies, files', PASSWORD_CASES)
def test_passwords_go_in_private_files_never_in_arguments_or_results(cli, run, module, args,
                                                                     replies, files):
    for command, reply in replies.items():
        cli.reply(command, **reply)
    outcome = run(module, args)
    assert not outcome.failed, outcome.result
    handed = {}
    for call in cli.calls:
        for secret in (SECRET, OTHER, NEW):
            assert not any(secret in arg for arg in call['argv'])
        for option, seen in call['files'].items():
            if option in files:
                assert seen['mode'] == '0o600'
                handed[option] = seen['text']
    assert handed == files
    for secret in (SECRET, OTHER, NEW):
        assert secret not in outcome.raw
    assert list(cli.tmp.iterdir()) == [], 'a private file was left behind'


def test_private_files_are_removed_when_the_command_fails(cli, run):
    cli.reply('apply', rc=1, stderr='quillon-cli: cannot read the state file\n')
    outcome = run('card_state', {'state': {'version': 1, 'cards': []}, 'password': SECRET})
    assert outcome.failed and 'cannot read the state file' in outcome.result['msg']
    assert list(cli.tmp.iterdir()) == []
    assert SECRET not in json.dumps(outcome.result)
