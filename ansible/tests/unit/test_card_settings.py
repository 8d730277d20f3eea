import json

import pytest

from conftest import answer, card

TELNET_OFF = [('services.telnet', 23, 'off')]


def state_of(call):
    return json.loads(call['files']['state']['text'])


@pytest.mark.parametrize('name, match', [
    ('1358954538', {'serial': 1358954538}),
    ('02:4b:51:00:00:2a', {'mac': '02-4B-51-00-00-2A'}),
    ('02-4B-51-00-00-2A', {'mac': '02-4B-51-00-00-2A'}),
])
def test_the_card_is_matched_by_serial_or_mac(cli, run, name, match):
    cli.reply('apply', stdout=answer([card(1358954538)]))
    outcome = run('card_settings', {'card': name, 'ipv4': {'mode': 'dhcp'}})
    assert not outcome.failed, outcome.result
    assert state_of(cli.call('apply'))['cards'] == [{'match': match, 'ipv4': {'mode': 'dhcp'}}]


@pytest.mark.parametrize('given, written', [
    (False, 'off'),        # YAML's reading of a bare off
    ('off', 'off'),
    (8080, 8080),
    ('8080', 8080),
])
def test_a_service_is_a_port_or_off(cli, run, given, written):
    cli.reply('apply', stdout=answer([card(1358954538)]))
    run('card_settings', {'card': '1358954538', 'services': {'http': given}})
    assert state_of(cli.call('apply'))['cards'][0]['services'] == {'http': written}


@pytest.mark.parametrize('args, says', [
    ({'services': {'http': True}}, 'not true'),
    ({'services': {'http': 70000}}, 'not a port number'),
    ({'services': {'http': 'eighty'}}, 'neither a port number nor off'),
    ({'services': {'gopher': 70}}, 'gopher'),
    ({}, 'at least one of'),
    ({'card': 'printer-3', 'ipv4': {'mode': 'dhcp'}}, 'neither a serial number nor a MAC'),
])
def test_a_wrong_request_fails_before_quillon_cli_runs(cli, run, args, says):
    outcome = run('card_settings', dict({'card': '1358954538'}, **args))
    assert outcome.failed and says in outcome.result['msg']
    assert cli.calls == []


def test_the_state_file_carries_every_section_asked(cli, run):
    cli.reply('apply', stdout=answer([card(1358954538)]))
    run('card_settings', {'card': '1358954538',
                          'ipv4': {'mode': 'static', 'address': '10.1.2.3',
                                   'mask': '255.255.255.0', 'gateway': '10.1.2.1'},
                          'ipv6': {'mode': 'manual', 'address': '[fd00::3]', 'prefix': 64},
                          'services': {'telnet': False}, 'allow_address_in_use': True})
    call = cli.call('apply')
    assert state_of(call) == {'version': 1, 'cards': [{
        'match': {'serial': 1358954538},
        'ipv4': {'mode': 'static', 'address': '10.1.2.3', 'mask': '255.255.255.0',
                 'gateway': '10.1.2.1'},
        'ipv6': {'mode': 'manual', 'address': '[fd00::3]', 'prefix': 64},
        'services': {'telnet': 'off'}}]}
    assert call['argv'][2:] == ['--yes', '--allow-address-in-use', '--json']


def test_check_mode_plans_and_shows_the_diff_without_applying(cli, run):
    cli.reply('plan', rc=2, stdout=answer([card(1358954538, 'pending', TELNET_OFF)]))
    outcome = run('card_settings', {'card': '1358954538', 'services': {'telnet': False}},
                  check=True, diff=True)
    assert not outcome.failed and outcome.result['changed'] is True
    assert outcome.result['diff'] == {'before': {'1358954538': {'services.telnet': 23}},
                                      'after': {'1358954538': {'services.telnet': 'off'}}}
    assert cli.commands() == ['plan']


def test_changed_once_then_unchanged(cli, run):
    cli.reply('apply', stdout=answer([card(1358954538, 'changed', TELNET_OFF)]))
    cli.reply('apply', stdout=answer([card(1358954538, 'unchanged')]))
    args = {'card': '1358954538', 'services': {'telnet': False}}
    first = run('card_settings', args, diff=True)
    second = run('card_settings', args, diff=True)
    assert first.result['changed'] is True and first.result['card']['changes']
    assert second.result['changed'] is False
    assert second.result['diff'] == {'before': {}, 'after': {}}


@pytest.mark.parametrize('reply, says', [
    (dict(rc=1, stdout=answer([card(1358954538, 'failed',
                                    error='this card has no HTTP setting')])),
     'card 1358954538: this card has no HTTP setting'),
    (dict(rc=1, stdout=answer([card(1358954538, 'failed', error='not found')])),
     'card 1358954538: not found'),
    (dict(rc=0, stdout=answer([])), 'card 1358954538 not found'),
    (dict(rc=1, stdout=answer([card(1358954999, 'failed', error='not found')])),
     'card 1358954538 not found'),
])
def test_a_card_that_fails_or_is_missing_fails_the_task(cli, run, reply, says):
    cli.reply('apply', **reply)
    outcome = run('card_settings', {'card': '1358954538', 'services': {'http': 80}})
    assert outcome.failed and says in outcome.result['msg']
