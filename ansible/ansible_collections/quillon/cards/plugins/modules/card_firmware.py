#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: card_firmware
short_description: Run a firmware campaign on the cards of the segment
description:
  - Loads a firmware image into the cards selected, with C(quillon-cli upgrade) and its JSON
    output; cards that already report I(to_version) are skipped, and every card loaded must
    come back reporting it.
  - Only the options given reach C(quillon-cli); I(image) with I(cards) or I(all) (and
    I(parallel), I(allow_older), I(password)) is a plain upgrade.
  - The task fails when any card failed or was not started, with the per-card results and
    C(failed_cards); run it again to retry, the cards already done are skipped.
version_added: 0.1.0
author: Quillon Utility developers (@quillon)
extends_documentation_fragment:
  - quillon.cards.common
  - quillon.cards.common.PASSWORD
options:
  image:
    description: The firmware image (C(*.bin)) on the relay.
    type: path
    required: true
  to_version:
    description:
      - The firmware version the image brings, as the cards report it.
      - Cards already at it are skipped, the others must report it once they restart.
      - Without it every card selected is loaded and nothing is confirmed.
    type: str
  cards:
    description: The cards, by serial number or MAC address.
    type: list
    elements: str
  match:
    description: The cards that have every one of these values (keys as in the state file).
    type: dict
  all:
    description: Every card found.
    type: bool
    default: false
  parallel:
    description: Cards loaded at once.
    type: int
    default: 8
  canary:
    description: Load this many cards first (the first in serial order), the rest only when
      all of them succeeded.
    type: int
  max_failures:
    description: Once this many cards failed, start no other.
    type: int
  confirm_timeout:
    description: Seconds a card may take to come back after programming.
    type: int
  on_refused:
    description: What to do when a card refuses a block.
    type: str
    choices: [retry, ignore, abort]
  allow_older:
    description: Load an image older than a card's boot version (answers yes to that question).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Searches and lists the cards that would be loaded and those skipped.
'''

EXAMPLES = r'''
- name: Every QN-9100 rev B card of the site to 3.3.0
  quillon.cards.card_firmware:
    image: /var/lib/quillon/qn9100-3.3.0.bin
    to_version: v3.3.0K build 7
    match: {hardware: QN-9100 rev B}
    canary: 1
    max_failures: 1
    password: "{{ vault_site_password }}"

- name: Two named cards
  quillon.cards.card_firmware:
    image: /var/lib/quillon/qn9100-3.3.0.bin
    to_version: v3.3.0K build 7
    cards: ["1358954538", 02-4B-51-00-00-2B]
'''

RETURN = r'''
cards:
  description: The campaign's report, one element per card selected.
  returned: when quillon-cli answered
  type: list
  elements: dict
  contains:
    serial: {description: Serial number., type: str, returned: always}
    mac: {description: MAC address., type: str, returned: always}
    adapter: {description: The relay's adapter the card sits on., type: str, returned: always}
    status:
      description:
        - C(confirmed), C(upgraded) (no I(to_version)), C(skipped), C(failed) or C(not-started).
        - In check mode C(pending) for the cards that would be loaded.
      type: str
      returned: always
    error: {description: Why the card failed., type: str, returned: when it failed}
summary:
  description: The number of cards per status.
  returned: when quillon-cli answered
  type: dict
  sample: {confirmed: 3, skipped: 9, failed: 0, not-started: 0, upgraded: 0}
failed_cards:
  description: The serial numbers of the cards that failed.
  returned: always
  type: list
  elements: str
not_started_cards:
  description: The serial numbers of the cards not started (after I(max_failures) or a failed canary).
  returned: always
  type: list
  elements: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillon.cards.plugins.module_utils.quillon_cli import (
    FIRMWARE_LOADED, FIRMWARE_STATUSES, RECORD_FIRMWARE, CliError, card_key,
    common_argument_spec, match_arguments, record_matches, run_module, same_card, summary_of)


def selection_args(params):
    if not (params['all'] or params['cards'] or params['match']):
        raise CliError('name the cards, give match, or all: true')
    if params['all']:
        return ['--all']
    if params['match']:
        return match_arguments(params['match'])
    for name in params['cards']:
        card_key(name)
    return list(params['cards'])


def preview(params, cli):
    """Check mode: the cards that would be loaded, from a search, without a frame more."""
    found = cli.list_cards()
    if params['all']:
        chosen = found
    elif params['match']:
        match_arguments(params['match'])
        chosen = [card for card in found if record_matches(card, params['match'])]
    else:
        chosen = []
        for name in params['cards']:
            key = card_key(name)
            hits = [card for card in found if same_card(card, key)]
            chosen += hits or [dict(key, status='failed', error='not found')]
    cards = []
    for card in chosen:
        entry = dict((k, card.get(k)) for k in ('serial', 'mac', 'adapter'))
        entry['before'] = card.get(RECORD_FIRMWARE)
        if card.get('status') == 'failed':
            entry.update(status='failed', error=card['error'])
        elif params['to_version'] and card.get(RECORD_FIRMWARE) == params['to_version']:
            entry.update(status='skipped', error=None)
        else:
            entry.update(status='pending', error=None)
        cards.append(entry)
    return cards


def campaign(module, cli):
    params = module.params
    if module.check_mode:
        selection_args(params)
        cards = preview(params, cli)
        summary = summary_of(cards, FIRMWARE_STATUSES + ('pending',))
    else:
        args = [params['image']] + selection_args(params)
        for option, flag in (('to_version', '--to-version'), ('parallel', '--parallel'),
                             ('canary', '--canary'), ('max_failures', '--max-failures'),
                             ('confirm_timeout', '--confirm-timeout'),
                             ('on_refused', '--on-refused')):
            if params[option] is not None:
                args += [flag, str(params[option])]
        if params['allow_older']:
            args.append('--yes')
        args += cli.password_args(params['password'], params['credentials'])
        _rc, doc, _err = cli.run('upgrade', args)
        cards = doc.get('cards') or []
        summary = doc.get('summary') or summary_of(cards, FIRMWARE_STATUSES)
    failed = [str(card.get('serial')) for card in cards if card.get('status') == 'failed']
    waiting = [str(card.get('serial')) for card in cards if card.get('status') == 'not-started']
    result = dict(
        cards=cards, summary=summary, failed_cards=failed, not_started_cards=waiting,
        changed=any(card.get('status') in FIRMWARE_LOADED + ('pending',) for card in cards),
    )
    if failed or waiting:
        raise CliError('%d card(s) failed, %d not started: %s'
                       % (len(failed), len(waiting), ', '.join(failed + waiting)), **result)
    return result


def main():
    module = AnsibleModule(
        argument_spec=common_argument_spec(
            image=dict(type='path', required=True),
            to_version=dict(type='str'),
            cards=dict(type='list', elements='str'),
            match=dict(type='dict'),
            all=dict(type='bool', default=False),
            parallel=dict(type='int', default=8),
            canary=dict(type='int'),
            max_failures=dict(type='int'),
            confirm_timeout=dict(type='int'),
            on_refused=dict(type='str', choices=['retry', 'ignore', 'abort']),
            allow_older=dict(type='bool', default=False),
            password=dict(type='str', no_log=True),
            credentials=dict(type='dict', no_log=True),
        ),
        mutually_exclusive=[('cards', 'match', 'all'), ('password', 'credentials')],
        supports_check_mode=True,
    )
    run_module(module, lambda cli: campaign(module, cli))


if __name__ == '__main__':
    main()
