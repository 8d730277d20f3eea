#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: card_facts
short_description: Gather the cards of the relay's LAN segments
description:
  - Searches the relay's adapters with C(quillon-cli list) and reads each card that answered
    with C(quillon-cli show), and returns them as the fact C(quillon_cards).
version_added: 0.1.0
author: Quillon Utility developers (@quillon)
extends_documentation_fragment:
  - quillon.cards.common
options:
  match:
    description:
      - Keep only the cards that have every one of these values (keys combine with "and").
      - Keys as in the state file, C(serial), C(mac), C(hardware), C(firmware), C(adapter)
        and C(level).
    type: dict
    default: {}
  settings:
    description:
      - Read every card's settings as well (one C(show) per card); without it only the
        records of the search are returned.
    type: bool
    default: true
attributes:
  check_mode:
    support: full
    description: Reads only; runs the same in check mode.
'''

EXAMPLES = r'''
- name: The cards of this site
  quillon.cards.card_facts:

- name: Only the QN-9100 rev B cards on eth1, without their settings
  quillon.cards.card_facts:
    adapters: [eth1]
    match:
      hardware: QN-9100 rev B
    settings: false

- name: Name the cards that still answer on Telnet
  ansible.builtin.debug:
    msg: "{{ ansible_facts.quillon_cards | selectattr('services.telnet', 'defined')
             | rejectattr('services.telnet', 'in', ['off', None])
             | map(attribute='serial') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts gathered.
  returned: always
  type: dict
  contains:
    quillon_cards:
      description:
        - One element per card, sorted by serial number, as C(quillon-cli show --json)
          describes it (the record of C(list) and, when the card answered and I(settings) is
          on, C(ipv4), C(services), C(ipv6) and C(reported)).
        - A service is its port number or C(off); C(password) is C(set) or C(unset).
        - A card that answered the search but not the reads has C(level), C(address) and
          C(password) null.
      returned: always
      type: list
      elements: dict
      sample:
        - serial: "1358954538"
          mac: 02-4B-51-00-00-2A
          adapter: eth1
          hardware: QN-9100 rev B
          firmware: v3.2.0K build 41
          level: 33
          address: 192.168.1.21
          password: unset
          adapter-description: eth1
          ipv4: {mode: static, address: 192.168.1.21, mask: 255.255.255.0,
                 gateway: 192.168.1.1}
          services: {http: 80, https: 443, telnet: "off", ssh: 22}
          ipv6: {mode: manual, address: "[2001:db8:10::22]", prefix: 64,
                 gateway: "[2001:db8:10::1]"}
          reported: {ipv4: 0.0.0.0, ipv6: "", link-local: "[fe80::4b:51ff:fe00:2a]"}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillon.cards.plugins.module_utils.quillon_cli import (
    MATCH_KEYS, CliError, answered, common_argument_spec, record_matches, run_module)


def gather(module, cli):
    match = module.params['match']
    unknown = sorted(set(match) - set(MATCH_KEYS))
    if unknown:
        raise CliError('match keys %s are not among %s' % (', '.join(unknown), ', '.join(MATCH_KEYS)))
    cards = [card for card in cli.list_cards() if record_matches(card, match)]
    if module.params['settings']:
        cards = [cli.show_card(str(card['serial'])) if answered(card) else card
                 for card in cards]
    return dict(changed=False, ansible_facts=dict(quillon_cards=cards))


def main():
    module = AnsibleModule(
        argument_spec=common_argument_spec(
            match=dict(type='dict', default={}),
            settings=dict(type='bool', default=True),
        ),
        supports_check_mode=True,
    )
    run_module(module, lambda cli: gather(module, cli))


if __name__ == '__main__':
    main()
