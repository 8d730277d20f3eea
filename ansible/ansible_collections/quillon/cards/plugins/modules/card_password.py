#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: card_password
short_description: Set or remove one card's password
description:
  - Sets a card's password (I(new_password)) or removes it (I(state=absent)) with
    C(quillon-cli passwd), which checks afterwards that the card takes the new one.
  - Unchanged when the card already holds what is asked; whether it does is learnt from the
    card's record (a password or none) and, for a card with a password, by giving the card
    the new password as its current one. Only a write checks a password, so the new password
    is written over itself, which leaves the card as it was when it holds it already, and is
    refused otherwise. In check mode that probe is left out and a card with a password is
    reported as changing.
  - No password reaches C(quillon-cli) as an argument or appears in the result; the diff says
    only C(set), C(unset) or C(changed).
version_added: 0.1.0
author: Quillon Utility developers (@quillon)
extends_documentation_fragment:
  - quillon.cards.common
options:
  card:
    description: The card, by serial number or MAC address.
    type: str
    required: true
  state:
    description: C(present) sets I(new_password); C(absent) removes the card's password.
    type: str
    choices: [present, absent]
    default: present
  new_password:
    description:
      - The password the card should hold (at most 15 characters, no blank).
      - Passed in a file of mode 0600 that is removed afterwards.
    type: str
  password:
    description:
      - The card's current password, when it has one.
      - Passed in a file of mode 0600 that is removed afterwards.
    type: str
attributes:
  check_mode:
    support: full
    description: Says whether the password would change; nothing is written.
  diff_mode:
    support: full
    description: The field C(password), C(set) or C(unset) before and after.
'''

EXAMPLES = r'''
- name: Give the card the site's password
  quillon.cards.card_password:
    card: "1358954538"
    password: "{{ vault_old_password }}"
    new_password: "{{ vault_site_password }}"

- name: Remove a card's password
  quillon.cards.card_password:
    card: 02-4B-51-00-00-2A
    password: "{{ vault_site_password }}"
    state: absent
'''

RETURN = r'''
card:
  description: The card's result, without any password.
  returned: when the card was found
  type: dict
  sample:
    serial: "1358954538"
    mac: 02-4B-51-00-00-2A
    adapter: eth1
    status: changed
    changes: [{field: password, before: unset, after: set}]
    error: null
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillon.cards.plugins.module_utils.quillon_cli import (
    FAILED_STATUSES, NEW_PASSWORD_FILE, CliError, card_key, common_argument_spec, diff_of,
    password_set, run_module)


def takes_password(cli, card, password):
    """True when the card takes this password as its current one: asked to hold it, the card
    says it does already (unchanged), or takes it written over itself (changed)."""
    args = [card] + cli.password_args(password)
    args += [NEW_PASSWORD_FILE, cli.private_file(password + '\n')]
    _rc, doc, _err = cli.run('passwd', args)
    return any(entry.get('status') in ('unchanged', 'changed') for entry in doc.get('cards') or [])


def change(module, cli):
    params = module.params
    card_key(params['card'])
    record = cli.show_card(params['card'])
    protected = password_set(record)
    card = dict(serial=record.get('serial'), mac=record.get('mac'),
                adapter=record.get('adapter'), status='unchanged', changes=[], error=None)
    remove = params['state'] == 'absent'
    if remove and not protected:
        return dict(changed=False, card=card)
    if (not remove and protected and not module.check_mode
            and takes_password(cli, params['card'], params['new_password'])):
        return dict(changed=False, card=card)

    before = 'set' if protected else 'unset'
    after = 'unset' if remove else ('changed' if protected else 'set')
    card['changes'] = [dict(field='password', before=before, after=after)]
    card['status'] = 'pending'
    if not module.check_mode:
        args = [params['card']] + cli.password_args(params['password'])
        if remove:
            args.append('--remove')
        else:
            args += [NEW_PASSWORD_FILE, cli.private_file(params['new_password'] + '\n')]
        _rc, doc, _err = cli.run('passwd', args)
        reported = (doc.get('cards') or [{}])[0]
        card.update((k, v) for k, v in reported.items() if k in card and v)
        if card['status'] == 'pending':
            card['status'] = 'changed'
        if card['status'] in FAILED_STATUSES:
            raise CliError('card %s: %s' % (params['card'], card['error'] or card['status']),
                           card=card)
        if card['status'] == 'unchanged':
            card['changes'] = []
            return dict(changed=False, card=card)
    result = dict(changed=True, card=card)
    if module._diff:
        result['diff'] = diff_of([card])
    return result


def main():
    module = AnsibleModule(
        argument_spec=common_argument_spec(
            card=dict(type='str', required=True),
            state=dict(type='str', choices=['present', 'absent'], default='present'),
            new_password=dict(type='str', no_log=True),
            password=dict(type='str', no_log=True),
        ),
        required_if=[('state', 'present', ('new_password',))],
        supports_check_mode=True,
    )
    run_module(module, lambda cli: change(module, cli))


if __name__ == '__main__':
    main()
