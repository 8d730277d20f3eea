"""Runs the modules in-process against a fake quillon-cli on PATH."""

import importlib
import json
import os
import stat
import sys

import pytest

ANSIBLE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
if ANSIBLE_DIR not in sys.path:
    sys.path.insert(0, ANSIBLE_DIR)

from ansible.module_utils import basic  # noqa: E402  (needs the path above for the collection)
from ansible.module_utils.common.text.converters import to_bytes  # noqa: E402

FAKE = os.path.join(os.path.dirname(__file__), 'fake_quillon_cli.py')
SCHEMA = {'schema': 1}


def card(serial, status='unchanged', changes=(), error=None, adapter='eth1', **extra):
    """One card of a plan/apply/report answer."""
    entry = {'serial': str(serial), 'mac': '02-4B-51-%s' % '-'.join(
        '%02X' % b for b in int(serial).to_bytes(4, 'big')[1:]), 'adapter': adapter,
        'status': status, 'changes': [dict(field=f, before=b, after=a) for f, b, a in changes],
        'error': error}
    entry.update(extra)
    return entry


def answer(cards=(), **extra):
    """A JSON answer under the contract: schema, cards and a summary."""
    cards = list(cards)
    summary = {}
    for c in cards:
        if 'status' in c:
            summary[c['status']] = summary.get(c['status'], 0) + 1
    doc = dict(SCHEMA, cards=cards, summary=summary)
    doc.update(extra)
    return doc


def record(serial, answered=True, protected=False, firmware='v3.2.0K build 41',
           hardware='QN-9100 rev B', adapter='eth1', level=33):
    """A card as list --json describes it; one that did not answer the reads has nulls."""
    return {'serial': str(serial), 'mac': card(serial)['mac'], 'adapter': adapter,
            'hardware': hardware, 'firmware': firmware, 'level': level if answered else None,
            'address': '192.168.1.21' if answered else None,
            'password': ('set' if protected else 'unset') if answered else None}


def shown(serial, **kw):
    """show --json of one card: the record and its settings, as the one element of cards."""
    detail = record(serial, **kw)
    detail.update({
        'ipv4': {'mode': 'static', 'address': '192.168.1.21', 'mask': '255.255.255.0',
                 'gateway': '192.168.1.1'},
        'services': {'http': 80, 'telnet': 23, 'https': 443, 'ssh': 22},
    })
    return dict(SCHEMA, command='show', cards=[detail])


class FakeCli(object):
    def __init__(self, folder):
        self.folder = folder
        self.scenario = {}

    def reply(self, command, stdout=None, rc=0, stderr=''):
        """Queues an answer to `command`; the last one queued repeats."""
        entry = {'stdout': stdout, 'rc': rc, 'stderr': stderr}
        self.scenario.setdefault(command, []).append(entry)
        with open(os.path.join(self.folder, 'scenario.json'), 'w') as handle:
            json.dump(self.scenario, handle)
        return self

    @property
    def calls(self):
        path = os.path.join(self.folder, 'calls.jsonl')
        if not os.path.exists(path):
            return []
        with open(path) as handle:
            return [json.loads(line) for line in handle]

    def commands(self):
        return [call['command'] for call in self.calls]

    def call(self, command):
        found = [c for c in self.calls if c['command'] == command]
        assert found, 'quillon-cli %s was not run (ran: %s)' % (command, self.commands())
        return found[-1]


@pytest.fixture
def cli(tmp_path, monkeypatch):
    bin_dir = tmp_path / 'bin'
    bin_dir.mkdir()
    script = bin_dir / 'quillon-cli'
    with open(FAKE) as handle:
        script.write_text('#!%s\n%s' % (sys.executable, handle.read()))
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    state = tmp_path / 'fake'
    state.mkdir()
    monkeypatch.setenv('PATH', '%s:%s' % (bin_dir, os.environ.get('PATH', '')))
    monkeypatch.setenv('FAKE_QUILLON_DIR', str(state))
    # Files the modules leave behind in the temporary folder would show here.
    monkeypatch.setenv('TMPDIR', str(tmp_path / 'tmp'))
    (tmp_path / 'tmp').mkdir()
    import tempfile
    monkeypatch.setattr(tempfile, 'tempdir', None)
    fake = FakeCli(str(state))
    fake.tmp = tmp_path / 'tmp'
    return fake


class Outcome(object):
    def __init__(self, rc, result, raw):
        self.rc = rc
        self.result = result
        self.raw = raw

    @property
    def failed(self):
        return bool(self.result.get('failed'))


@pytest.fixture
def run(capsys):
    """Runs a module's main() with these arguments; returns its exit status and JSON result."""
    def runner(name, args, check=False, diff=False):
        module = importlib.import_module(
            'ansible_collections.quillon.cards.plugins.modules.%s' % name)
        payload = dict(args, _ansible_check_mode=check, _ansible_diff=diff)
        basic._ANSIBLE_ARGS = to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': payload}))
        capsys.readouterr()
        with pytest.raises(SystemExit) as stop:
            module.main()
        raw = capsys.readouterr().out
        return Outcome(stop.value.code, json.loads(raw), raw)
    return runner
