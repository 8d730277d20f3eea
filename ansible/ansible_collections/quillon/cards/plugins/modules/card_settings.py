#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: card_settings
short_description: Set one card's network settings
description:
  - Brings one card's IPv4, IPv6 and service settings to what is asked, and leaves every field
    not named as the card has it.
  - Runs C(quillon-cli plan) (check mode) or C(quillon-cli apply) on a state file of one entry
    that matches the card, so the card's configuration level decides which fields exist, as
    for any state file. The task is changed only when something was written.
version_added: 0.1.0
author: Quillon Utility developers (@quillon)
extends_documentation_fragment:
  - quillon.cards.common
options:
  card:
    description: The card, by serial number (C(1358954538)) or MAC address (C(02-4B-51-00-00-2A)).
    type: str
    required: true
  ipv4:
    description: How the card obtains its IPv4 address, as in the state file.
    type: dict
    suboptions:
      mode:
        description: C(bootp) only where the card offers it.
        type: str
        choices: [dhcp, bootp, static]
        required: true
      address:
        description: The static address.
        type: str
      mask:
        description: The static address's subnet mask.
        type: str
      gateway:
        description: The static address's gateway.
        type: str
  ipv6:
    description: How the card obtains its IPv6 address (cards at configuration level 33).
    type: dict
    suboptions:
      mode:
        description: The method.
        type: str
        choices: [automatic, stateless, dhcpv6, manual]
        required: true
      address:
        description: The manual address, in brackets or not.
        type: str
      prefix:
        description: The manual prefix length.
        type: int
      gateway:
        description: The manual gateway.
        type: str
  services:
    description:
      - The services C(http), C(https), C(telnet) and C(ssh), each a port number or C(off).
      - YAML reads a bare C(off) as C(false); both mean off.
      - A service asked to be off on a card that does not have it is already as asked; any
        other value for it fails the task.
    type: dict
  password:
    description:
      - The card's current password, when it has one.
      - Passed in a file of mode 0600 that is removed afterwards; never shown.
    type: str
  allow_address_in_use:
    description: Write a static address even when another host answers for it.
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Runs C(quillon-cli plan); nothing is written.
  diff_mode:
    support: full
    description: The fields that change, before and after, under the card's serial number.
'''

EXAMPLES = r'''
- name: Turn Telnet off and move the card to a static address
  quillon.cards.card_settings:
    card: "1358954538"
    ipv4: {mode: static, address: 10.1.2.3, mask: 255.255.255.0, gateway: 10.1.2.1}
    services:
      telnet: off
      http: 8080
    password: "{{ vault_card_password }}"

- name: DHCP and automatic IPv6 for a card named by MAC address
  quillon.cards.card_settings:
    card: 02-4B-51-00-00-2A
    ipv4: {mode: dhcp}
    ipv6: {mode: automatic}
'''

RETURN = r'''
card:
  description: The card's result as C(quillon-cli) reports it.
  returned: when the card was found
  type: dict
  contains:
    serial: {description: Serial number., type: str, returned: always}
    mac: {description: MAC address., type: str, returned: always}
    adapter: {description: The relay's adapter the card sits on., type: str, returned: always}
    status:
      description: C(unchanged), C(pending) (check mode), C(changed) or C(failed).
      type: str
      returned: always
    changes:
      description: The fields that change, each with C(field), C(before) and C(after).
      type: list
      elements: dict
      returned: always
    error: {description: Why the card failed., type: str, returned: when it failed}
  sample:
    serial: "1358954538"
    mac: 02-4B-51-00-00-2A
    adapter: eth1
    status: changed
    changes: [{field: services.telnet, before: 23, after: "off"}]
    error: null
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillon.cards.plugins.module_utils.quillon_cli import (
    FAILED_STATUSES, CliError, card_key, common_argument_spec, diff_of, run_module,
    same_card, services_of)

SERVICES = ('http', 'https', 'telnet', 'ssh')


def entry_of(params):
    """The one state-file entry that says what the card should hold."""
    entry = {'match': card_key(params['card'])}
    for section in ('ipv4', 'ipv6'):
        if params[section]:
            entry[section] = dict((k, v) for k, v in params[section].items() if v is not None)
    if params['services']:
        unknown = sorted(set(params['services']) - set(SERVICES))
        if unknown:
            raise CliError('services: %s not among %s' % (', '.join(unknown), ', '.join(SERVICES)))
        entry['services'] = services_of(params['services'])
    return entry


def settle(module, cli):
    entry = entry_of(module.params)
    if len(entry) == 1:
        raise CliError('name at least one of ipv4, ipv6 and services')
    state = cli.state_file({'version': 1, 'cards': [entry]})
    _rc, doc, _err = cli.plan_or_apply(
        state, module.check_mode, password=module.params['password'],
        allow_address_in_use=module.params['allow_address_in_use'])
    cards = [card for card in doc.get('cards') or [] if same_card(card, entry['match'])]
    if not cards:
        raise CliError('card %s not found' % module.params['card'])
    card = cards[0]
    result = dict(card=card, changed=card.get('status') in ('changed', 'pending'))
    if module._diff:
        result['diff'] = diff_of([card])
    if card.get('status') in FAILED_STATUSES:
        raise CliError('card %s: %s' % (module.params['card'], card.get('error') or card['status']),
                       **result)
    return result


def main():
    module = AnsibleModule(
        argument_spec=common_argument_spec(
            card=dict(type='str', required=True),
            ipv4=dict(type='dict', options=dict(
                mode=dict(type='str', required=True, choices=['dhcp', 'bootp', 'static']),
                address=dict(type='str'),
                mask=dict(type='str'),
                gateway=dict(type='str'),
            )),
            ipv6=dict(type='dict', options=dict(
                mode=dict(type='str', required=True,
                          choices=['automatic', 'stateless', 'dhcpv6', 'manual']),
                address=dict(type='str'),
                prefix=dict(type='int'),
                gateway=dict(type='str'),
            )),
            services=dict(type='dict'),
            password=dict(type='str', no_log=True),
            allow_address_in_use=dict(type='bool', default=False),
        ),
        supports_check_mode=True,
    )
    run_module(module, lambda cli: settle(module, cli))


if __name__ == '__main__':
    main()
