import pytest

from conftest import answer, record, shown


@pytest.fixture
def segment(cli):
    cli.reply('list', stdout=answer([
        record(1358954538),
        record(1358954539, hardware='QN-9200', adapter='eth2', level=31),
        record(1358954540, answered=False)]))
    cli.reply('show', stdout=shown(1358954538)).reply('show', stdout=shown(1358954539))
    return cli


def test_facts_hold_the_records_and_the_settings_of_the_cards_that_answered(segment, run):
    outcome = run('card_facts', {})
    assert not outcome.failed and outcome.result['changed'] is False
    cards = outcome.result['ansible_facts']['quillon_cards']
    assert [c['serial'] for c in cards] == ['1358954538', '1358954539', '1358954540']
    assert cards[0]['services']['telnet'] == 23 and cards[1]['ipv4']['mode'] == 'static'
    assert 'services' not in cards[2]  # it did not answer: no show
    assert [c['argv'][-2:] for c in segment.calls if c['command'] == 'show'] == [
        ['1358954538', '--json'], ['1358954539', '--json']]


@pytest.mark.parametrize('match, serials', [
    ({'hardware': 'QN-9200'}, ['1358954539']),
    ({'adapter': 'eth1', 'level': 33}, ['1358954538']),  # 1358954540's level is not known
    ({'mac': '02:4b:51:00:00:2a'}, ['1358954538']),
    ({'serial': 1358954540}, ['1358954540']),
    ({'hardware': 'QN-9200', 'adapter': 'eth1'}, []),
])
def test_match_keeps_the_cards_that_have_every_value(segment, run, match, serials):
    outcome = run('card_facts', {'match': match, 'settings': False})
    assert [c['serial'] for c in outcome.result['ansible_facts']['quillon_cards']] == serials
    assert segment.commands() == ['list']


def test_an_unknown_match_key_fails_before_any_search(cli, run):
    outcome = run('card_facts', {'match': {'colour': 'red'}})
    assert outcome.failed and 'colour' in outcome.result['msg']
    assert cli.calls == []


def test_a_card_that_vanishes_between_list_and_show_fails_the_task(cli, run):
    cli.reply('list', stdout=answer([record(1358954538)]))
    cli.reply('show', rc=1, stderr='quillon-cli: no card 1358954538 answered on any adapter\n')
    outcome = run('card_facts', {})
    assert outcome.failed
    assert 'no card 1358954538 answered' in outcome.result['msg']


@pytest.mark.parametrize('shape', ['flat', 'under-card', 'under-cards'])
def test_show_may_give_the_card_flat_or_under_a_key(cli, run, shape):
    body = shown(1358954538)['cards'][0]
    stdout = {'flat': dict(body, schema=1), 'under-card': {'schema': 1, 'card': body},
              'under-cards': shown(1358954538)}[shape]
    cli.reply('list', stdout=answer([record(1358954538)])).reply('show', stdout=stdout)
    outcome = run('card_facts', {})
    assert outcome.result['ansible_facts']['quillon_cards'] == [body]
