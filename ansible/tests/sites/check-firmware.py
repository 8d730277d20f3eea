"""Checks the firmware campaign of run-sites-test.sh from the outcomes its playbook kept: the
playbook failed, the north's task failed and named its failing card, the other cards of the
north were loaded, and the south was never touched (no task ran there, none of its cards
programmed anything).

    check-firmware.py WORK EXIT_STATUS
"""

import json
import os
import sys

NORTH, SOUTH = 'relay-north.example.net', 'relay-south.example.net'
FAILING = '1358954600'  # its boot word has another compatibility code than the image
LOADED = ['1358954538', '1358954539', '1358954540']


def fail(message):
    sys.exit('check-firmware: %s' % message)


def outcome(work, host):
    path = os.path.join(work, 'firmware-%s.json' % host)
    if not os.path.exists(path):
        return None
    with open(path) as handle:
        return json.load(handle)


def main():
    work, status = sys.argv[1], int(sys.argv[2])
    if status == 0:
        fail('the playbook passed although a card of the north fails')
    south = outcome(work, SOUTH)
    if south is not None:
        fail('the south was touched after the north failed: %s' % south)
    north = outcome(work, NORTH) or fail('no outcome from the north')
    if not north.get('failed'):
        fail('the north did not fail: %s' % north)
    if north.get('failed_cards') != [FAILING]:
        fail('failed_cards is %s, not [%s]: %s' % (north.get('failed_cards'), FAILING,
                                                   north.get('msg')))
    statuses = dict((str(card['serial']), card['status']) for card in north['cards'])
    if statuses != dict([(serial, 'upgraded') for serial in LOADED] + [(FAILING, 'failed')]):
        fail('the north\'s cards ended as %s' % statuses)
    north_images = sorted(os.listdir(os.path.join(work, 'images', 'north')))
    south_images = os.listdir(os.path.join(work, 'images', 'south'))
    if len(north_images) != len(LOADED):
        fail('the north\'s cards programmed %s' % north_images)
    if south_images:
        fail('cards of the south programmed %s' % south_images)
    print('check-firmware: the north failed on %s after loading %s; the south untouched'
          % (FAILING, ', '.join(LOADED)))


if __name__ == '__main__':
    main()
