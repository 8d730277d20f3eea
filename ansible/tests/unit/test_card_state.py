import json

import pytest

from conftest import answer, card

STATE = {'version': 1, 'cards': [{'match': {'all': True}, 'services': {'telnet': 'off'}}]}


def test_a_state_file_on_the_relay_is_passed_as_it_is(cli, run):
    cli.reply('apply', stdout=answer([card(1358954538)]))
    run('card_state', {'src': '/etc/quillon/site-a.yml', 'parallel': 16})
    assert cli.call('apply')['argv'] == ['apply', '/etc/quillon/site-a.yml', '--yes',
                                         '--parallel', '16', '--json']


def test_an_inline_state_is_written_to_a_file_for_apply(cli, run):
    cli.reply('apply', stdout=answer([card(1358954538)]))
    run('card_state', {'state': STATE})
    call = cli.call('apply')
    assert json.loads(call['files']['state']['text']) == STATE
    assert call['files']['state']['mode'] == '0o600'


def test_an_inline_service_that_yaml_read_as_false_is_written_off(cli, run):
    cli.reply('apply', stdout=answer([card(1358954538)]))
    state = {'version': 1, 'cards': [{'match': {'all': True},
                                      'services': {'telnet': False, 'http': 8080}}]}
    run('card_state', {'state': state})
    written = json.loads(cli.call('apply')['files']['state']['text'])
    assert written['cards'][0]['services'] == {'telnet': 'off', 'http': 8080}


@pytest.mark.parametrize('rc, cards, changed', [
    (0, [card(1358954538), card(1358954539)], False),
    (2, [card(1358954538), card(1358954539, 'pending', [('services.telnet', 23, 'off')])], True),
])
def test_check_mode_is_the_plan(cli, run, rc, cards, changed):
    cli.reply('plan', rc=rc, stdout=answer(cards))
    outcome = run('card_state', {'state': STATE}, check=True, diff=True)
    assert not outcome.failed and outcome.result['changed'] is changed
    assert cli.commands() == ['plan']
    assert outcome.result['cards'] == cards
    assert bool(outcome.result['diff']['after']) is changed


def test_a_failed_card_fails_the_task_with_every_result(cli, run):
    cards = [card(1358954538, 'changed', [('ipv4.mode', 'dhcp', 'static')]),
             card(1358954539, 'failed', error='IP address 10.1.2.3 is in use'),
             card(1358954540, 'not-started')]
    cli.reply('apply', rc=1, stdout=answer(cards))
    outcome = run('card_state', {'state': STATE})
    assert outcome.failed and outcome.result['changed'] is True
    assert outcome.result['failed_cards'] == ['1358954539', '1358954540']
    assert outcome.result['cards'] == cards
    assert outcome.result['summary'] == {'changed': 1, 'failed': 1, 'not-started': 1}


@pytest.mark.parametrize('secrets', [{'password': 'a'}, {'credentials': {'*': 'a', '1': 'b'}}])
def test_the_plan_reads_without_passwords(cli, run, secrets):
    cli.reply('plan', stdout=answer([card(1358954538)]))
    run('card_state', dict(src='/etc/site.yml', **secrets), check=True)
    assert cli.call('plan')['argv'] == ['plan', '/etc/site.yml', '--json']


def test_a_plan_with_errors_fails_in_check_mode_too(cli, run):
    cli.reply('plan', rc=1, stdout=answer([card(1358954538, 'failed',
                                                error='two cards given one static address')]))
    outcome = run('card_state', {'state': STATE}, check=True)
    assert outcome.failed and outcome.result['failed_cards'] == ['1358954538']
    assert outcome.result['cards'][0]['error'] == 'two cards given one static address'


@pytest.mark.parametrize('args', [
    {},
    {'src': '/etc/site.yml', 'state': STATE},
    {'src': '/etc/site.yml', 'password': 'a', 'credentials': {'*': 'b'}},
])
def test_exactly_one_state_and_one_kind_of_password(cli, run, args):
    outcome = run('card_state', args)
    assert outcome.failed and cli.calls == []
