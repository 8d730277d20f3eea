import pytest

from conftest import answer, card, shown

CARD = '1358954538'
TAKEN = answer([card(1358954538, 'changed', [('password', 'set', 'changed')])])
HOLDS = answer([card(1358954538, 'unchanged')])
REFUSED = answer([card(1358954538, 'failed', error='password refused')])


@pytest.mark.parametrize('protected, args, probe, ran, change', [
    pytest.param(False, {'state': 'absent'}, None, ['show'], None, id='absent-already'),
    pytest.param(True, {'state': 'absent', 'password': 'old'}, None, ['show', 'passwd'],
                 ('set', 'unset'), id='remove'),
    pytest.param(False, {'new_password': 'new'}, None, ['show', 'passwd'], ('unset', 'set'),
                 id='first-password'),
    pytest.param(True, {'new_password': 'new', 'password': 'new'}, TAKEN, ['show', 'passwd'],
                 None, id='holds-it-already'),
    pytest.param(True, {'new_password': 'new', 'password': 'new'}, HOLDS, ['show', 'passwd'],
                 None, id='says-it-holds-it'),
    pytest.param(True, {'new_password': 'new', 'password': 'old'}, REFUSED,
                 ['show', 'passwd', 'passwd'], ('set', 'changed'), id='another-password'),
])
def test_the_password_is_written_only_when_the_card_holds_something_else(
        cli, run, protected, args, probe, ran, change):
    cli.reply('show', stdout=shown(1358954538, protected=protected))
    if probe:
        cli.reply('passwd', stdout=probe, rc=0 if probe in (TAKEN, HOLDS) else 1)
    cli.reply('passwd', stdout=answer([card(1358954538, 'changed')]))
    outcome = run('card_password', dict(card=CARD, **args), diff=True)
    assert not outcome.failed, outcome.result
    assert cli.commands() == ran
    assert outcome.result['changed'] is (change is not None)
    if change:
        assert outcome.result['diff'] == {'before': {CARD: {'password': change[0]}},
                                          'after': {CARD: {'password': change[1]}}}


def test_the_probe_gives_the_new_password_as_the_current_one_and_as_the_new(cli, run):
    cli.reply('show', stdout=shown(1358954538, protected=True))
    cli.reply('passwd', stdout=TAKEN)
    run('card_password', {'card': CARD, 'new_password': 'new', 'password': 'old'})
    probe = cli.call('passwd')['files']
    assert probe['--password-file']['text'] == probe['--new-password-file']['text'] == 'new\n'


@pytest.mark.parametrize('args, protected, option', [
    ({'new_password': 'new', 'password': 'old'}, False, '--new-password-file'),
    ({'state': 'absent', 'password': 'old'}, True, '--remove'),
])
def test_passwd_gets_the_card_and_files(cli, run, args, protected, option):
    cli.reply('show', stdout=shown(1358954538, protected=protected))
    cli.reply('passwd', stdout=answer([card(1358954538, 'changed')]))
    run('card_password', dict(card=CARD, **args))
    argv = cli.call('passwd')['argv']
    assert argv[:3] == ['passwd', CARD, '--password-file']
    assert argv[4] == option and argv[-1] == '--json'


@pytest.mark.parametrize('protected', [False, True])
def test_check_mode_writes_nothing_not_even_the_probe(cli, run, protected):
    cli.reply('show', stdout=shown(1358954538, protected=protected))
    outcome = run('card_password', {'card': CARD, 'new_password': 'new'}, check=True)
    assert outcome.result['changed'] is True and cli.commands() == ['show']


def test_a_refused_change_fails_the_task(cli, run):
    cli.reply('show', stdout=shown(1358954538, protected=True))
    cli.reply('passwd', rc=1, stdout=REFUSED)
    cli.reply('passwd', rc=1, stdout=answer([card(1358954538, 'failed',
                                                  error='the card refused the password')]))
    outcome = run('card_password', {'card': CARD, 'new_password': 'new', 'password': 'bad'})
    assert outcome.failed and 'the card refused the password' in outcome.result['msg']


def test_a_card_not_found_fails_the_task(cli, run):
    cli.reply('show', rc=1, stderr='quillon-cli: no card 1358954538 answered on any adapter\n')
    outcome = run('card_password', {'card': CARD, 'state': 'absent'})
    assert outcome.failed and 'no card 1358954538 answered' in outcome.result['msg']


def test_present_needs_the_new_password(cli, run):
    outcome = run('card_password', {'card': CARD})
    assert outcome.failed and 'new_password' in outcome.result['msg']
