import pytest

from conftest import answer, card, record

IMAGE = '/srv/qn9100-3.3.bin'
NEW = 'v3.3.0K build 7'


@pytest.mark.parametrize('args, selection', [
    ({'all': True}, ['--all']),
    ({'cards': ['1358954538', '02:4b:51:00:00:2b']}, ['1358954538', '02:4b:51:00:00:2b']),
    ({'match': {'hardware': 'QN-9100 rev B', 'level': 33}},
     ['--match', 'hardware=QN-9100 rev B', '--match', 'level=33']),
])
def test_the_campaign_is_one_upgrade_read_as_json(cli, run, args, selection):
    cli.reply('upgrade', stdout=answer([card(1358954538, 'confirmed')]))
    outcome = run('card_firmware', dict(image=IMAGE, to_version=NEW, canary=1, max_failures=2,
                                        on_refused='abort', **args))
    assert not outcome.failed and outcome.result['changed'] is True
    argv = cli.call('upgrade')['argv']
    assert argv == ['upgrade', IMAGE] + selection + [
        '--to-version', NEW, '--parallel', '8', '--canary', '1', '--max-failures', '2',
        '--on-refused', 'abort', '--json']


def test_a_plain_upgrade_uses_only_the_options_of_every_release(cli, run):
    cli.reply('upgrade', stdout=answer([card(1358954538, 'upgraded')]))
    outcome = run('card_firmware', {'image': IMAGE, 'cards': ['1358954538'], 'parallel': 2})
    assert not outcome.failed and outcome.result['changed'] is True
    assert cli.call('upgrade')['argv'] == ['upgrade', IMAGE, '1358954538', '--parallel', '2',
                                          '--json']


@pytest.mark.parametrize('statuses, changed', [
    (['skipped', 'skipped'], False),
    (['confirmed', 'skipped'], True),
    (['upgraded'], True),
])
def test_changed_when_a_card_was_loaded(cli, run, statuses, changed):
    cli.reply('upgrade', stdout=answer([card(1358954538 + i, s)
                                     for i, s in enumerate(statuses)]))
    outcome = run('card_firmware', {'image': IMAGE, 'all': True})
    assert not outcome.failed and outcome.result['changed'] is changed


def test_a_failed_card_fails_the_task_and_is_named(cli, run):
    cards = [card(1358954538, 'confirmed'),
             card(1358954539, 'failed', error='not confirmed: reports v3.2.0K build 41'),
             card(1358954540, 'not-started')]
    cli.reply('upgrade', rc=1, stdout=answer(cards))
    outcome = run('card_firmware', {'image': IMAGE, 'all': True, 'max_failures': 1})
    assert outcome.failed
    assert outcome.result['failed_cards'] == ['1358954539']
    assert outcome.result['not_started_cards'] == ['1358954540']
    assert outcome.result['cards'] == cards


@pytest.mark.parametrize('reply, says', [
    (dict(rc=1, stderr='quillon-cli: the image is shorter than 65512 bytes\n'),
     'shorter than 65512 bytes'),
    (dict(rc=0, stdout={'schema': 2, 'cards': []}), 'JSON schema 2'),
])
def test_a_run_without_a_usable_report_fails_the_task(cli, run, reply, says):
    cli.reply('upgrade', **reply)
    outcome = run('card_firmware', {'image': IMAGE, 'all': True})
    assert outcome.failed and says in outcome.result['msg']


@pytest.fixture
def fleet(cli):
    return cli.reply('list', stdout=answer([
        record(1358954538, firmware='v3.2.0K build 41'),
        record(1358954539, firmware=NEW),
        record(1358954540, firmware='v3.2.0K build 41', hardware='QN-9200')]))


@pytest.mark.parametrize('args, expected, failed', [
    ({'all': True}, {'1358954538': 'pending', '1358954539': 'skipped',
                     '1358954540': 'pending'}, False),
    ({'match': {'hardware': 'QN-9100 rev B'}}, {'1358954538': 'pending',
                                                '1358954539': 'skipped'}, False),
    ({'cards': ['1358954539', '1358954999']}, {'1358954539': 'skipped', '1358954999': 'failed'},
     True),
])
def test_check_mode_lists_what_would_be_loaded_from_a_search(fleet, run, args, expected,
                                                             failed):
    outcome = run('card_firmware', dict(image=IMAGE, to_version=NEW, **args), check=True)
    assert {str(c['serial']): c['status'] for c in outcome.result['cards']} == expected
    assert outcome.failed is failed
    assert fleet.commands() == ['list']


def test_a_selection_is_required(cli, run):
    outcome = run('card_firmware', {'image': IMAGE})
    assert outcome.failed and 'name the cards' in outcome.result['msg'] and cli.calls == []
