#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: card_state
short_description: Bring the cards of the segment to a state file
description:
  - Plans (check mode) or applies a state file of C(quillon-cli) on the cards the relay
    reaches, with C(quillon-cli plan) or C(quillon-cli apply --yes); every card is written
    only where it differs, and read back.
  - The task fails when any card failed or was not started; the per-card results are
    returned either way.
version_added: 0.1.0
author: Quillon Utility developers (@quillon)
extends_documentation_fragment:
  - quillon.cards.common
  - quillon.cards.common.PASSWORD
options:
  src:
    description:
      - A state file on the relay (YAML or JSON, C(version) 1).
      - Paths inside it (a password's C(new-file)) are relative to it.
    type: path
  state:
    description:
      - The state itself, with the same keys as a state file (C(version) and C(cards)).
      - A password's C(new-file) in it should be an absolute path on the relay.
    type: dict
  parallel:
    description: How many cards are written at once (every card by default).
    type: int
  allow_address_in_use:
    description: Write static addresses even when another host answers for them.
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Runs C(quillon-cli plan); nothing is written.
  diff_mode:
    support: full
    description: The fields that change, before and after, per card's serial number.
'''

EXAMPLES = r'''
- name: Telnet and plain HTTP off on every card of the site
  quillon.cards.card_state:
    state:
      version: 1
      cards:
        - match: {all: true}
          services: {telnet: off, http: off}
    credentials:
      "1358954538": "{{ vault_card_1358954538 }}"
      "*": "{{ vault_site_password }}"

- name: Restore the cards from a saved state file on the relay
  quillon.cards.card_state:
    src: /var/lib/quillon/site-a.yml
    parallel: 16
    password: "{{ vault_site_password }}"
'''

RETURN = r'''
cards:
  description: One element per card the state file matched.
  returned: when quillon-cli answered
  type: list
  elements: dict
  contains:
    serial: {description: Serial number., type: str, returned: always}
    mac: {description: MAC address., type: str, returned: always}
    adapter: {description: The relay's adapter the card sits on., type: str, returned: always}
    status:
      description: C(unchanged), C(pending) (check mode), C(changed), C(failed) or C(not-started).
      type: str
      returned: always
    changes:
      description: The fields that change, each with C(field), C(before) and C(after).
      type: list
      elements: dict
      returned: always
    error: {description: Why the card failed., type: str, returned: when it failed}
summary:
  description: The number of cards per status.
  returned: when quillon-cli answered
  type: dict
  sample: {unchanged: 10, changed: 2, failed: 0, not-started: 0}
failed_cards:
  description: The serial numbers of the cards that failed or were not started.
  returned: always
  type: list
  elements: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillon.cards.plugins.module_utils.quillon_cli import (
    FAILED_STATUSES, STATE_STATUSES, CliError, common_argument_spec, diff_of, run_module,
    state_document, summary_of)


def converge(module, cli):
    params = module.params
    path = params['src'] if params['src'] else cli.state_file(state_document(params['state']))
    _rc, doc, _err = cli.plan_or_apply(
        path, module.check_mode, password=params['password'], credentials=params['credentials'],
        parallel=params['parallel'], allow_address_in_use=params['allow_address_in_use'])
    cards = doc.get('cards') or []
    failed = [str(card.get('serial')) for card in cards if card.get('status') in FAILED_STATUSES]
    result = dict(
        cards=cards,
        summary=doc.get('summary') or summary_of(cards, STATE_STATUSES),
        failed_cards=failed,
        changed=any(card.get('status') in ('changed', 'pending') for card in cards),
    )
    if module._diff:
        result['diff'] = diff_of(cards)
    if failed:
        raise CliError('%d card(s) failed: %s' % (len(failed), ', '.join(failed)), **result)
    return result


def main():
    module = AnsibleModule(
        argument_spec=common_argument_spec(
            src=dict(type='path'),
            state=dict(type='dict'),
            password=dict(type='str', no_log=True),
            credentials=dict(type='dict', no_log=True),
            parallel=dict(type='int'),
            allow_address_in_use=dict(type='bool', default=False),
        ),
        mutually_exclusive=[('src', 'state'), ('password', 'credentials')],
        required_one_of=[('src', 'state')],
        supports_check_mode=True,
    )
    run_module(module, lambda cli: converge(module, cli))


if __name__ == '__main__':
    main()
