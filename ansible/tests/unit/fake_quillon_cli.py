"""Stands in for quillon-cli: answers from a scenario file and records every call.

The scenario (FAKE_QUILLON_DIR/scenario.json) maps a command to a list of replies, taken in
order (the last one repeats): {"stdout": ..., "rc": ..., "stderr": ...}.
Each call is appended to calls.jsonl with its arguments and, for every file it was handed,
the file's mode and text as they were during the call.
"""

import json
import os
import stat
import sys

FILE_OPTIONS = ('--password-file', '--credentials', '--new-password-file',
                '--policy')
GLOBAL_WITH_VALUE = ('--adapter',)


def command_of(args):
    i = 0
    while i < len(args):
        if args[i] in GLOBAL_WITH_VALUE:
            i += 2
        elif args[i].startswith('-'):
            i += 1
        else:
            return i
    return None


def describe(path):
    if not os.path.exists(path):
        return None
    with open(path) as handle:
        text = handle.read()
    return {'mode': oct(stat.S_IMODE(os.stat(path).st_mode)), 'text': text}


def main():
    folder = os.environ['FAKE_QUILLON_DIR']
    args = sys.argv[1:]
    at = command_of(args)
    command = args[at] if at is not None else None
    files = {}
    for i, arg in enumerate(args[:-1]):
        if arg in FILE_OPTIONS:
            files[arg] = describe(args[i + 1])
    if command in ('plan', 'apply'):
        files['state'] = describe(args[at + 1])
    with open(os.path.join(folder, 'scenario.json')) as handle:
        scenario = json.load(handle)
    replies = scenario.get(command) or [{'rc': 1, 'stderr': 'fake: no reply for %s' % command}]
    counts_path = os.path.join(folder, 'counts.json')
    counts = json.load(open(counts_path)) if os.path.exists(counts_path) else {}
    reply = replies[min(counts.get(command, 0), len(replies) - 1)]
    counts[command] = counts.get(command, 0) + 1
    with open(counts_path, 'w') as handle:
        json.dump(counts, handle)
    with open(os.path.join(folder, 'calls.jsonl'), 'a') as handle:
        handle.write(json.dumps({'argv': args, 'command': command, 'files': files}) + '\n')
    stdout = reply.get('stdout')
    if stdout is not None:
        sys.stdout.write(stdout if isinstance(stdout, str) else json.dumps(stdout))
    sys.stderr.write(reply.get('stderr', ''))
    return reply.get('rc', 0)


if __name__ == '__main__':
    sys.exit(main())
