# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  cli_path:
    description:
      - The C(quillon-cli) program on the relay, a name looked up in C(PATH) or a path.
      - It must be allowed to capture raw frames (run as root, or give it C(cap_net_raw)).
    type: path
    default: quillon-cli
  adapters:
    description:
      - Work only on these adapters of the relay, as C(ip link) names them.
      - Empty means every adapter that is up.
    type: list
    elements: str
    default: []
  demo:
    description:
      - Work on C(quillon-cli)'s built-in simulated segment instead of the relay's adapters.
      - For trying a playbook; no frame leaves the relay.
    type: bool
    default: false
notes:
  - The module runs on the relay, the host in the cards' LAN segment; frames of the cards'
    type do not cross routers, so each segment needs its own relay.
  - C(quillon-cli) is run with an argument list, never through a shell, and its JSON output
    (schema 1) is read; an older or newer C(quillon-cli) with another schema fails the task.
requirements:
  - quillon-cli of the same release as this collection, on the relay
'''

    PASSWORD = r'''
options:
  password:
    description:
      - The current password of the cards that have one.
      - Passed to C(quillon-cli) in a file of mode 0600 that is removed afterwards, never as
        an argument; never shown in the task's result.
    type: str
  credentials:
    description:
      - Passwords per card, for fleets with several; keys are serial numbers or MAC addresses,
        and C(*) gives the password of every other card.
      - Passed to C(quillon-cli) as a credentials file of mode 0600 that is removed
        afterwards; never shown in the task's result.
    type: dict
'''
