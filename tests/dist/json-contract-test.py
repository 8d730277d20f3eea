#!/usr/bin/python3
"""Runs every quillon-cli command with --json on the demo segment, its failures included, and
checks each real output against docs/schema/quillon-cli.schema.json, and its errors against
standard error.
  json-contract-test.py QUILLON_CLI SCHEMA [--examples DIR]
With --examples, each output is also written to DIR (for docs/json-contract.md)."""
import concurrent.futures
import json
import os
import signal
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("json contract test skipped: python3-jsonschema is not installed")
    sys.exit(77)

OK, FAILED, PENDING, FINDINGS = 0, 1, 2, 3


def image(path, boot=1, compatibility=5, size=65536):
    """A firmware image the demo cards take (or refuse, by its boot word)."""
    data = bytearray(b"Q" * size)
    data[0xFF00:0xFF00 + 28] = bytes(28)
    data[0xFFE4:0xFFE8] = bytes([0, boot, 0, compatibility])
    with open(path, "wb") as out:
        out.write(data)
    return path


def check_case(cli, schema, whole, examples, name, command, args, status):
    """What is wrong with one run's output, as a list of problems."""
    run = subprocess.run([cli, "--demo"] + args + ["--json"], capture_output=True, text=True,
                         timeout=600)
    problems = []
    if run.returncode != status:
        problems.append(f"exit status {run.returncode}, not {status}")
    try:
        output = json.loads(run.stdout)
    except json.JSONDecodeError as error:
        output = None
        problems.append(f"standard output is not one JSON document: {error}")
    if output is not None:
        own = jsonschema.Draft202012Validator({"$ref": f"#/$defs/{command}", "$defs": schema["$defs"]})
        problems += [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in own.iter_errors(output)]
        if not whole.is_valid(output):
            problems.append("not valid against the whole schema")
        said = [line[len("quillon-cli: "):] for line in run.stderr.splitlines()
                if line.startswith("quillon-cli: ")]
        errors = [output["error"]] if "error" in output else []
        errors += [card["error"] for card in output.get("cards", []) if "error" in card]
        for error in errors:
            for line in error.split("\n"):
                if line not in said:
                    problems.append(f"error {line!r} is not on standard error")
        if status == FAILED and not errors:
            problems.append("a failure without an error")
        if examples:
            with open(os.path.join(examples, name + ".json"), "w") as file:
                file.write(run.stdout)
    return problems


def main():
    cli, schema_path = sys.argv[1], sys.argv[2]
    examples = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--examples" else None
    with open(schema_path) as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    whole = jsonschema.Draft202012Validator(schema)

    work = tempfile.mkdtemp(prefix="json-contract-")
    good = image(os.path.join(work, "demo.bin"))
    older = image(os.path.join(work, "older.bin"), boot=0)
    new_password = os.path.join(work, "new-password")
    with open(new_password, "w") as file:
        file.write("fresh\n")
    state = os.path.join(work, "state.yaml")
    with open(state, "w") as file:
        file.write("version: 1\ncards:\n  - match: {all: true}\n    services: {telnet: off}\n"
                   "  - match: {serial: 1358954538}\n    ipv4: {mode: static, address: 10.1.2.3,"
                   " mask: 255.255.255.0, gateway: 10.1.2.1}\n")
    broken = os.path.join(work, "broken.yaml")
    with open(broken, "w") as file:
        file.write("version: 1\ncards:\n  - match: {colour: blue}\n")
    missing = os.path.join(work, "missing.yaml")
    with open(missing, "w") as file:
        file.write("version: 1\ncards:\n  - match: {serial: 12345}\n    services: {ssh: off}\n")
    journal = os.path.join(work, "journal.jsonl")
    policy = os.path.join(work, "policy.yaml")
    with open(policy, "w") as file:
        file.write("version: 1\nignore: [no-password]\nseverity: {factory-serial: info}\n")
    bad_policy = os.path.join(work, "bad-policy.yaml")
    with open(bad_policy, "w") as file:
        file.write("version: 1\nignore: [telnet]\n")
    report = os.path.join(work, "campaign.json")
    credentials = os.path.join(work, "credentials")
    with open(credentials, "w") as file:
        file.write("1358954584 demo\n")

    # name, command (the schema's definition), arguments after --demo, exit status
    cases = [
        ("list", "list", ["list"], OK),
        ("list-one-adapter", "list", ["--adapter", "sim1", "list"], OK),
        ("show", "show", ["show", "1358954503"], OK),
        ("show-level-30", "show", ["show", "1358954508"], OK),
        ("show-not-found", "show", ["show", "12345"], FAILED),
        ("set", "set", ["set", "1358954538", "--static", "192.168.1.77", "--https", "off"], OK),
        ("set-unchanged", "set", ["set", "1358954538", "--http", "80"], OK),
        ("set-ipv6", "set", ["set", "1358954503", "--ipv6", "dhcpv6"], OK),
        ("set-wrong-password", "set",
         ["set", "1358954584", "--ssh", "2222", "--password", "wrong"], FAILED),
        ("set-check", "set", ["set", "1358954538", "--https", "23"], FAILED),
        ("passwd", "passwd",
         ["passwd", "1358954584", "--new-password-file", new_password, "--password", "demo"], OK),
        ("passwd-remove", "passwd", ["passwd", "1358954584", "--remove", "--password", "demo"], OK),
        ("passwd-unchanged", "passwd", ["passwd", "1358954538", "--remove"], OK),
        ("passwd-wrong-password", "passwd",
         ["passwd", "1358954584", "--remove", "--password", "wrong"], FAILED),
        ("assign-serial", "assign-serial", ["assign-serial", "1358954538", "1358954999", "--yes"],
         OK),
        ("assign-serial-refused", "assign-serial", ["assign-serial", "1358954538", "7"], FAILED),
        ("open", "open", ["open", "1358954521", "--ipv6", "--print"], OK),
        ("open-no-web-port", "open", ["open", "1358954501", "--print"], FAILED),
        ("upgrade", "upgrade", ["--adapter", "sim0", "upgrade", good, "1358954538", "1358954503"],
         OK),
        ("upgrade-refused", "upgrade", ["--adapter", "sim0", "upgrade", older, "1358954538"],
         FAILED),
        ("upgrade-wrong-password", "upgrade",
         ["--adapter", "sim0", "upgrade", good, "1358954584", "--password", "wrong"], FAILED),
        ("upgrade-not-found", "upgrade", ["upgrade", good, "1358954538", "12345"], FAILED),
        ("upgrade-campaign", "upgrade",
         ["--adapter", "sim0", "upgrade", good, "1358954538", "1358954807", "1358954584", "12345",
          "--to-version", "v3.3.1K build 52", "--report", report], FAILED),
        ("upgrade-retry", "upgrade",
         ["--adapter", "sim0", "upgrade", good, "--retry", report, "--credentials", credentials,
          "--to-version", "v3.3.1K build 52"], FAILED),
        ("save", "save", ["save", "--match", "adapter=sim1"], OK),
        ("save-file", "save", ["save", os.path.join(work, "backup.yaml")], OK),
        ("save-unwritable", "save", ["save", os.path.join(work, "no", "backup.yaml")], FAILED),
        ("plan", "plan", ["plan", state], PENDING),
        ("plan-broken-file", "plan", ["plan", broken], FAILED),
        ("plan-not-found", "plan", ["plan", missing], FAILED),
        ("apply", "apply", ["apply", state, "--yes", "--journal", journal, "--match",
                            "adapter=sim0"], FAILED),
        ("apply-one", "apply", ["apply", state, "--yes", "--journal", journal, "--match",
                                "serial=1358954538"], OK),
        ("journal", "journal", ["journal", "--journal", journal], OK),
        ("audit", "audit", ["audit"], FINDINGS),
        ("audit-clean", "audit", ["audit", "--policy", policy, "--match", "serial=1358954508"], OK),
        ("audit-bad-policy", "audit", ["audit", "--policy", bad_policy], FAILED),
    ]

    # Each --demo run has a segment of its own, so the cases run side by side (most of their time
    # is the search's waiting), but for the chains whose later runs read what an earlier one wrote.
    chains = {"upgrade-campaign": "campaign", "upgrade-retry": "campaign",
              "apply": "journal", "apply-one": "journal", "journal": "journal"}
    groups = {}
    for case in cases:
        groups.setdefault(chains.get(case[0], case[0]), []).append(case)

    def check_chain(chain):
        return [(case[0], check_case(cli, schema, whole, examples, *case)) for case in chain]

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        for results in pool.map(check_chain, groups.values()):
            for name, problems in results:
                for problem in problems:
                    print(f"FAIL {name}: {problem}")
                failures += bool(problems)
    watch_problems = check_watch(cli, schema, whole, work)
    for problem in watch_problems:
        print(f"FAIL watch: {problem}")
    failures += bool(watch_problems)
    cases.append("watch")
    # The report of upgrade --report is the same document.
    own = jsonschema.Draft202012Validator({"$ref": "#/$defs/upgrade", "$defs": schema["$defs"]})
    with open(report) as file:
        for e in own.iter_errors(json.load(file)):
            print(f"FAIL upgrade --report: {'/'.join(map(str, e.absolute_path))}: {e.message}")
            failures += 1
    if failures:
        print(f"{failures} of {len(cases)} outputs break the contract")
        return 1
    print(f"{len(cases)} outputs follow the contract")
    return 0


def check_watch(cli, schema, whole, work):
    """watch --json writes a line per event until SIGTERM: the demo fleet's first search makes
    every card appear; a textfile that cannot be written ends it with a failed line."""
    own = jsonschema.Draft202012Validator({"$ref": "#/$defs/watch", "$defs": schema["$defs"]})
    problems = []

    def check(line):
        try:
            event = json.loads(line)
        except json.JSONDecodeError as error:
            problems.append(f"{line!r} is not one JSON object: {error}")
            return None
        problems.extend(f"{'/'.join(map(str, e.absolute_path))}: {e.message}"
                        for e in own.iter_errors(event))
        if not whole.is_valid(event):
            problems.append("not valid against the whole schema")
        return event

    watch = subprocess.Popen([cli, "--demo", "watch", "--json", "--interval", "10"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    events = [check(watch.stdout.readline()) for _ in range(12)]
    watch.send_signal(signal.SIGTERM)
    rest, _ = watch.communicate(timeout=120)
    events += [check(line) for line in rest.splitlines()]
    if watch.returncode != OK:
        problems.append(f"exit status {watch.returncode} after SIGTERM, not 0")
    if [e and e.get("event") for e in events] != ["appeared"] * len(events):
        problems.append("the first search is not every card appearing")

    failed = subprocess.run([cli, "--demo", "watch", "--json", "--textfile",
                             os.path.join(work, "no-such-folder", "quillon.prom")],
                            capture_output=True, text=True, timeout=120)
    lines = failed.stdout.splitlines()
    last = check(lines[-1]) if lines else None
    if failed.returncode != FAILED or not last or last.get("event") != "failed":
        problems.append("a textfile that cannot be written does not end the watch as failed")
    elif "quillon-cli: " + last["error"] not in failed.stderr.splitlines():
        problems.append("the failed line's error is not on standard error")
    return problems


if __name__ == "__main__":
    sys.exit(main())
