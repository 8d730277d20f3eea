import pytest

from conftest import SCHEMA, card


def finding(serial, code, severity):
    entry = card(serial)
    return dict(serial=entry['serial'], mac=entry['mac'], adapter=entry['adapter'], code=code,
                severity=severity, message=code.replace('-', ' '))


FINDINGS = [finding(1358954538, 'telnet-on', 'warning'),
            finding(1358954539, 'locked', 'info')]


@pytest.mark.parametrize('fail_on, findings, failing', [
    ('warning', FINDINGS, ['telnet-on']),
    ('error', FINDINGS, []),
    ('info', FINDINGS, ['telnet-on', 'locked']),
    ('never', FINDINGS + [finding(1358954540, 'duplicate-address', 'error')], []),
    ('warning', [], []),
])
def test_the_task_fails_at_or_above_fail_on(cli, run, fail_on, findings, failing):
    cli.reply('audit', rc=3 if findings else 0,
              stdout=dict(SCHEMA, findings=findings, summary={}))
    outcome = run('card_audit', {'fail_on': fail_on})
    assert [f['code'] for f in outcome.result['failing']] == failing
    assert outcome.failed is bool(failing)
    assert outcome.result['findings'] == findings and outcome.result['changed'] is False


def test_policy_and_match_reach_the_audit(cli, run):
    cli.reply('audit', stdout=dict(SCHEMA, findings=[], summary={}))
    run('card_audit', {'policy': '/etc/quillon/policy.yml', 'match': {'adapter': 'eth1'}})
    assert cli.call('audit')['argv'] == [
        'audit', '--match', 'adapter=eth1', '--policy', '/etc/quillon/policy.yml',
        '--fail-on', 'info', '--json']


def test_an_audit_that_could_not_run_fails_the_task(cli, run):
    cli.reply('audit', rc=1, stdout=dict(SCHEMA, findings=[], summary={},
                                         error='no network adapters found'))
    outcome = run('card_audit', {'fail_on': 'never'})
    assert outcome.failed and 'no network adapters found' in outcome.result['msg']
