#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: card_audit
short_description: Audit the cards of the segment
description:
  - Runs C(quillon-cli audit) on the cards the relay reaches and returns its findings (a card
    without a password, Telnet on, two cards on one address, old firmware, ...).
  - The task fails when a finding is at or above I(fail_on); it never changes anything.
version_added: 0.1.0
author: Quillon Utility developers (@quillon)
extends_documentation_fragment:
  - quillon.cards.common
  - quillon.cards.common.PASSWORD
options:
  fail_on:
    description:
      - The weakest severity that fails the task; C(never) only reports.
    type: str
    choices: [info, warning, error, never]
    default: warning
  policy:
    description:
      - A policy file on the relay (YAML) that ignores codes, changes their severity or sets
        a minimum firmware per hardware.
    type: path
  match:
    description: Audit only the cards that have every one of these values (keys as in the state file).
    type: dict
attributes:
  check_mode:
    support: full
    description: Reads only; runs the same in check mode.
'''

EXAMPLES = r'''
- name: Stop at a site whose cards have errors; report warnings
  quillon.cards.card_audit:
    fail_on: error
    credentials:
      "*": "{{ vault_site_password }}"
  register: audit

- name: Show the findings
  ansible.builtin.debug:
    msg: "{{ audit.findings | map(attribute='message') | list }}"
'''

RETURN = r'''
findings:
  description: One element per card and finding.
  returned: when quillon-cli answered
  type: list
  elements: dict
  contains:
    serial: {description: Serial number., type: str, returned: always}
    mac: {description: MAC address., type: str, returned: always}
    adapter: {description: The relay's adapter the card sits on., type: str, returned: always}
    code:
      description: What was found, such as C(no-password) or C(telnet-on).
      type: str
      returned: always
    severity:
      description: C(error), C(warning) or C(info).
      type: str
      returned: always
    message: {description: The finding in a sentence., type: str, returned: always}
  sample:
    - {serial: "1358954538", mac: 02-4B-51-00-00-2A, adapter: eth1, code: telnet-on,
       severity: warning, message: Telnet is on}
summary:
  description: The audit's summary as C(quillon-cli) gives it (counts per severity).
  returned: when quillon-cli answered
  type: dict
failing:
  description: The findings at or above I(fail_on).
  returned: always
  type: list
  elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillon.cards.plugins.module_utils.quillon_cli import (
    SEVERITIES, CliError, common_argument_spec, match_arguments, run_module)


def at_or_above(findings, fail_on):
    if fail_on == 'never':
        return []
    floor = SEVERITIES.index(fail_on)
    return [f for f in findings
            if f.get('severity') in SEVERITIES and SEVERITIES.index(f['severity']) >= floor]


def audit(module, cli):
    params = module.params
    args = match_arguments(params['match'])
    if params['policy']:
        args += ['--policy', params['policy']]
    args += cli.password_args(params['password'], params['credentials'])
    # The module judges fail_on itself; the command's own threshold is kept at the lowest so
    # that its exit status says only whether the audit ran.
    _rc, doc, _err = cli.run('audit', args + ['--fail-on', SEVERITIES[0]])
    findings = doc.get('findings') or []
    failing = at_or_above(findings, params['fail_on'])
    result = dict(changed=False, findings=findings, summary=doc.get('summary') or {},
                  failing=failing)
    if failing:
        raise CliError('%d finding(s) at or above %s: %s' % (
            len(failing), params['fail_on'],
            '; '.join('%s %s' % (f.get('serial'), f.get('code')) for f in failing)), **result)
    return result


def main():
    module = AnsibleModule(
        argument_spec=common_argument_spec(
            fail_on=dict(type='str', choices=['info', 'warning', 'error', 'never'],
                         default='warning'),
            policy=dict(type='path'),
            match=dict(type='dict'),
            password=dict(type='str', no_log=True),
            credentials=dict(type='dict', no_log=True),
        ),
        mutually_exclusive=[('password', 'credentials')],
        supports_check_mode=True,
    )
    run_module(module, lambda cli: audit(module, cli))


if __name__ == '__main__':
    main()
