# -*- coding: utf-8 -*-
# Copyright 2026 Quillon Utility developers
"""The one way the modules run quillon-cli on the relay.

Every assumption about the command line (option names, the JSON shapes, the exit statuses)
lives in this file, so that a change on the command line's side is made here once.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import re
import tempfile

# The JSON contract this collection reads: every --json output is an object with "schema": 1.
SCHEMA = 1

# Global options come before the command.
GLOBAL_ADAPTER = '--adapter'
GLOBAL_DEMO = '--demo'

# How secrets reach the command: always a file of mode 0600, never an argument.
PASSWORD_FILE = '--password-file'          # one password for every card
CREDENTIALS_FILE = '--credentials'         # lines "CARD PASSWORD", "* PASSWORD" for the rest
NEW_PASSWORD_FILE = '--new-password-file'  # passwd: the new password, first line

# Exit statuses that still come with a JSON answer worth reading, per command.
PLAN_NOTHING, PLAN_PENDING, PLAN_ERRORS = 0, 2, 1
AUDIT_CLEAN, AUDIT_FOUND, AUDIT_ERROR = 0, 3, 1
EXIT_OK = {
    'list': (0,),
    'show': (0,),
    'plan': (PLAN_NOTHING, PLAN_PENDING, PLAN_ERRORS),
    'apply': (0, 1),
    'passwd': (0, 1),
    'upgrade': (0, 1),
    'audit': (AUDIT_CLEAN, AUDIT_FOUND),
}

# Per-card statuses of plan/apply/passwd and of a firmware campaign.
STATE_STATUSES = ('unchanged', 'pending', 'changed', 'failed', 'not-started')
FIRMWARE_STATUSES = ('confirmed', 'upgraded', 'skipped', 'failed', 'not-started')
FAILED_STATUSES = ('failed', 'not-started')
FIRMWARE_LOADED = ('confirmed', 'upgraded')

# Audit severities, weakest first; fail_on "never" disables failing.
SEVERITIES = ('info', 'warning', 'error')

# The keys a card selection may use, as the state file names them.
MATCH_KEYS = ('serial', 'mac', 'hardware', 'firmware', 'adapter', 'level')

# Fields of list/show records (docs/json-contract.md).
RECORD_FIRMWARE = 'firmware'
RECORD_LEVEL = 'level'
RECORD_PASSWORD = 'password'  # "set" or "unset", null when the card was not read

_SERIAL = re.compile(r'^[0-9]{1,10}$')
_MAC = re.compile(r'^[0-9A-Fa-f]{2}([-:][0-9A-Fa-f]{2}){5}$')

COMMON_ARGS = dict(
    cli_path=dict(type='path', default='quillon-cli'),
    adapters=dict(type='list', elements='str', default=[]),
    demo=dict(type='bool', default=False),
)


def common_argument_spec(**specific):
    arguments = dict(COMMON_ARGS)
    arguments.update(specific)
    return arguments


class CliError(Exception):
    """A run of quillon-cli that gave no usable answer."""

    def __init__(self, msg, **details):
        super(CliError, self).__init__(msg)
        self.msg = msg
        self.details = details


def card_key(text):
    """The state file's selection of one card: a serial number or a MAC address."""
    text = str(text).strip()
    if _SERIAL.match(text) and int(text) <= 0xFFFFFFFF:
        return {'serial': int(text)}
    if _MAC.match(text):
        return {'mac': text.replace(':', '-').upper()}
    raise CliError("'%s' is neither a serial number nor a MAC address such as 02-4B-51-00-00-2A"
                   % text)


def same_card(record, key):
    if 'serial' in key:
        return str(record.get('serial')) == str(key['serial'])
    return normal_mac(record.get('mac')) == key['mac']


def normal_mac(text):
    return str(text or '').replace(':', '-').upper()


def match_arguments(match):
    """--match KEY=VALUE, once per key (in the order given)."""
    args = []
    for key, value in (match or {}).items():
        if key not in MATCH_KEYS:
            raise CliError("match key '%s' is not one of %s" % (key, ', '.join(MATCH_KEYS)))
        args += ['--match', '%s=%s' % (key, value)]
    return args


def answered(record):
    """A card that answered the reads as well as the search: its level is known."""
    return record.get(RECORD_LEVEL) is not None


def password_set(record):
    return record.get(RECORD_PASSWORD) == 'set'


def record_matches(record, match):
    """The state file's selection, applied to a list record (keys combine with "and")."""
    for key, wanted in (match or {}).items():
        if key == 'mac':
            if normal_mac(record.get('mac')) != normal_mac(wanted):
                return False
        elif key == 'level':
            if str(record.get(RECORD_LEVEL)) != str(wanted):
                return False
        elif str(record.get(key)) != str(wanted):
            return False
    return True


def service_value(name, value):
    """A service as the state file takes it: a port number or off. YAML reads off as false."""
    if value is False or (isinstance(value, str) and value.strip().lower() in ('off', 'false', 'no')):
        return 'off'
    if isinstance(value, bool):
        raise CliError('services.%s: give a port number or off, not true' % name)
    try:
        port = int(value)
    except (TypeError, ValueError):
        raise CliError("services.%s: '%s' is neither a port number nor off" % (name, value))
    if not 1 <= port <= 65535:
        raise CliError('services.%s: %d is not a port number (1 to 65535)' % (name, port))
    return port


def services_of(services):
    return dict((name, service_value(name, value)) for name, value in services.items())


def state_document(state):
    """An inline state as quillon-cli reads it: YAML's false for a service becomes off."""
    state = dict(state)
    entries = []
    for entry in state.get('cards') or []:
        if isinstance(entry, dict) and isinstance(entry.get('services'), dict):
            entry = dict(entry, services=services_of(entry['services']))
        entries.append(entry)
    if 'cards' in state:
        state['cards'] = entries
    return state


def summary_of(cards, statuses):
    counts = dict((status, 0) for status in statuses)
    for card in cards:
        counts[card.get('status')] = counts.get(card.get('status'), 0) + 1
    return counts


def diff_of(cards):
    """Ansible's diff: the fields that change, per card, before and after."""
    before, after = {}, {}
    for card in cards:
        changes = card.get('changes') or []
        if not changes:
            continue
        name = str(card.get('serial') or card.get('mac'))
        before[name] = dict((c['field'], c.get('before')) for c in changes)
        after[name] = dict((c['field'], c.get('after')) for c in changes)
    return {'before': before, 'after': after}


class QuillonCli(object):
    """Runs quillon-cli with an argument list (never a shell) and reads its JSON."""

    def __init__(self, module):
        self.module = module
        self.path = module.get_bin_path(module.params['cli_path'], required=True)
        self._files = []

    def global_args(self):
        args = []
        if self.module.params.get('demo'):
            args.append(GLOBAL_DEMO)
        for adapter in self.module.params.get('adapters') or []:
            args += [GLOBAL_ADAPTER, adapter]
        return args

    def private_file(self, text):
        """A file of mode 0600 that only this run reads; removed by cleanup()."""
        fd, path = tempfile.mkstemp(prefix='quillon-')
        self._files.append(path)
        with os.fdopen(fd, 'w') as handle:
            handle.write(text)
        os.chmod(path, 0o600)
        return path

    def password_args(self, password=None, credentials=None):
        args = []
        if password is not None:
            args += [PASSWORD_FILE, self.private_file(password + '\n')]
        if credentials and list(credentials) == ['*'] and password is None:
            # One password for every card: the option every command has.
            return [PASSWORD_FILE, self.private_file(credentials['*'] + '\n')]
        if credentials:
            lines = ['%s %s' % (card, secret) for card, secret in credentials.items()
                     if card != '*']
            if '*' in credentials:
                lines.append('* %s' % credentials['*'])
            args += [CREDENTIALS_FILE, self.private_file('\n'.join(lines) + '\n')]
        return args

    def state_file(self, state):
        """A state document written for plan/apply (JSON is YAML)."""
        return self.private_file(json.dumps(state, indent=2) + '\n')

    def cleanup(self):
        for path in self._files:
            try:
                os.unlink(path)
            except OSError:
                pass
        self._files = []

    def run(self, command, args, json_output=True):
        """Runs one command; returns (rc, parsed JSON or None, stderr)."""
        argv = [self.path] + self.global_args() + [command] + list(args)
        if json_output:
            argv.append('--json')
        rc, out, err = self.module.run_command(argv, check_rc=False)
        err = (err or '').strip()
        allowed = EXIT_OK.get(command, (0,))
        if not json_output:
            if rc not in allowed:
                raise CliError(self.failure_text(command, rc, err), rc=rc, stderr=err)
            return rc, None, err
        doc = None
        if out and out.strip():
            try:
                doc = json.loads(out)
            except ValueError:
                if rc in allowed:
                    raise CliError('quillon-cli %s printed something that is not JSON' % command,
                                   rc=rc, stdout=out[:2000], stderr=err)
        if doc is None:
            raise CliError(self.failure_text(command, rc, err), rc=rc, stderr=err)
        check_schema(doc, 'quillon-cli %s' % command)
        if rc not in allowed:
            raise CliError(self.failure_text(command, rc, err, doc), rc=rc, stderr=err,
                           cards=doc.get('cards') or [])
        return rc, doc, err

    @staticmethod
    def failure_text(command, rc, err, doc=None):
        doc = doc or {}
        errors = [card.get('error') for card in doc.get('cards') or [] if card.get('error')]
        reason = doc.get('error') or '; '.join(errors) or err or 'no message'
        return 'quillon-cli %s failed (exit status %s): %s' % (command, rc, reason)

    # The commands the modules share.

    def list_cards(self):
        _rc, doc, _err = self.run('list', [])
        return doc.get('cards') or []

    def show_card(self, card):
        """One card's record and settings (the object itself, or under "card")."""
        _rc, doc, _err = self.run('show', [card])
        record = doc.get('card')
        if record is None and doc.get('cards'):
            record = doc['cards'][0]
        if record is None:
            record = dict((k, v) for k, v in doc.items() if k != 'schema')
        return record

    def plan_or_apply(self, state_path, check_mode, password=None, credentials=None,
                      parallel=None, allow_address_in_use=False):
        if check_mode:
            return self.run('plan', [state_path])  # reads need no password
        args = [state_path] + self.password_args(password, credentials)
        args.append('--yes')
        if parallel:
            args += ['--parallel', str(parallel)]
        if allow_address_in_use:
            args.append('--allow-address-in-use')
        return self.run('apply', args)


def check_schema(doc, what):
    if not isinstance(doc, dict):
        raise CliError('%s answered with JSON that is not an object; this collection reads '
                       'schema %d (is quillon-cli older than the collection?)' % (what, SCHEMA))
    if doc.get('schema') != SCHEMA:
        raise CliError('%s answered with JSON schema %r; this collection reads schema %d: '
                       'install quillon-cli and the collection from the same release'
                       % (what, doc.get('schema'), SCHEMA))


def run_module(module, body):
    """Runs body(cli) and ends the module with its result, or with the CLI's failure."""
    cli = None
    try:
        cli = QuillonCli(module)
        result = body(cli)
    except CliError as error:
        module.fail_json(msg=error.msg, **error.details)
    finally:
        if cli is not None:
            cli.cleanup()
    module.exit_json(**result)
