#!/usr/bin/env bash
# Two simulated sites driven over SSH by ansible-playbook, the way an administrator drives
# relays in two buildings:
#
#   <p>-ctl  m1 ---- mgmt <p>-north  eth1 ---- c1 <p>-ncards   (quillon-cardsim, north-eth1.json)
#            m2 ---- mgmt <p>-south  eth1 ---- c1 <p>-scards   (south-eth1.json)
#                                    eth2 ---- c2              (south-eth2.json)
#
# Each relay runs its own sshd on its management address only, with a host key and a client key
# made for the run; quillon-cli (the build's) is on the PATH of its SSH sessions. The inventory
# is the README's, with the addresses and keys of the run added. Everything is removed
# afterwards, whatever failed. Exit 77 (skipped) when network namespaces cannot be made here.
#
#   run-sites-test.sh QUILLON_CLI QUILLON_CARDSIM
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ansible_dir=$(cd "$here/../.." && pwd)
repo=$(cd "$ansible_dir/.." && pwd)
cli=$(realpath "${1:?usage: run-sites-test.sh QUILLON_CLI QUILLON_CARDSIM}")
cardsim=$(realpath "${2:?usage: run-sites-test.sh QUILLON_CLI QUILLON_CARDSIM}")

if ! why=$("$repo/tests/e2e/netns.sh" check 2>&1); then
  echo "two sites over SSH skipped: $why"
  exit 77
fi
sshd=/usr/sbin/sshd
[[ -x $sshd ]] || { echo "run-sites-test: $sshd is missing (openssh-server)" >&2; exit 1; }

p="qa$$"
ctl=$p-ctl north=$p-north south=$p-south ncards=$p-ncards scards=$p-scards
namespaces=("$ctl" "$north" "$south" "$ncards" "$scards")
work=$(mktemp -d)

teardown() {
  for ns in "${namespaces[@]}"; do
    ip netns list 2>/dev/null | grep -qw "^$ns" || continue
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null || true; done
  done
  sleep 0.3
  for ns in "${namespaces[@]}"; do
    ip netns list 2>/dev/null | grep -qw "^$ns" || continue
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap teardown EXIT
trap 'exit 130' INT TERM HUP  # through the EXIT trap

in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
for ns in "${namespaces[@]}"; do
  ip netns add "$ns"
  ip -n "$ns" link set lo up
done
# The management links; their own addresses, in a range meant for tests.
link() {  # link NS_A NAME_A NS_B NAME_B
  ip link add "$2" netns "$1" type veth peer name "$4" netns "$3"
  ip -n "$1" link set "$2" up
  ip -n "$3" link set "$4" up
}
link "$ctl" m1 "$north" mgmt
link "$ctl" m2 "$south" mgmt
ip -n "$ctl" addr add 198.18.1.1/24 dev m1
ip -n "$north" addr add 198.18.1.2/24 dev mgmt
ip -n "$ctl" addr add 198.18.2.1/24 dev m2
ip -n "$south" addr add 198.18.2.2/24 dev mgmt
# The cards' segments: the adapter names of the README's inventory.
link "$north" eth1 "$ncards" c1
link "$south" eth1 "$scards" c1
link "$south" eth2 "$scards" c2

# Cards, each writing what it programs into a folder of its site.
mkdir -p "$work/images/north" "$work/images/south" "$work/log"
start_cards() {  # start_cards NS IFACE FLEET IMAGES
  in_ns "$1" "$cardsim" --interface "$2" --fleet "$here/$3" --save-images "$4" \
    >"$work/log/cardsim-$1-$2.log" 2>&1 &
}
start_cards "$ncards" c1 north-eth1.json "$work/images/north"
start_cards "$scards" c1 south-eth1.json "$work/images/south"
start_cards "$scards" c2 south-eth2.json "$work/images/south"

# Keys of the run: the relays' host key and the controller's key.
mkdir -p "$work/ssh" "$work/bin" "$work/home"
chmod 700 "$work/ssh"
ssh-keygen -q -t ed25519 -N '' -C "quillon sites test host" -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -C "quillon sites test client" -f "$work/ssh/client_key"
cp "$work/ssh/client_key.pub" "$work/ssh/authorized_keys"
{
  echo "198.18.1.2 $(cat "$work/ssh/host_key.pub")"
  echo "198.18.2.2 $(cat "$work/ssh/host_key.pub")"
} >"$work/ssh/known_hosts"
ln -s "$cli" "$work/bin/quillon-cli"
mkdir -p /run/sshd  # sshd's privilege separation directory, as the package makes it

start_relay() {  # start_relay NS ADDRESS
  local ns=$1 address=$2
  mkdir -p "$work/$ns/state"
  cat >"$work/$ns/sshd_config" <<EOF
ListenAddress $address
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile none
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
SetEnv PATH=$work/bin:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin XDG_STATE_HOME=$work/$ns/state
EOF
  in_ns "$ns" "$sshd" -D -e -f "$work/$ns/sshd_config" >"$work/log/sshd-$ns.log" 2>&1 &
}
start_relay "$north" 198.18.1.2
start_relay "$south" 198.18.2.2

# The README's inventory as it stands, and what this run adds to it: where the relays are,
# root over the run's key (su as the become method, sudo being no dependency of ours).
awk '/^# sites.yml$/{on=1} on&&/^```$/{exit} on' "$repo/README.md" >"$work/sites.yml"
grep -q site_north "$work/sites.yml" || { echo "run-sites-test: no sites.yml in the README" >&2; exit 1; }
cat >"$work/run.yml" <<EOF
relays:
  hosts:
    relay-north.example.net: {ansible_host: 198.18.1.2}
    relay-south.example.net: {ansible_host: 198.18.2.2}
  vars:
    ansible_user: root
    ansible_become_method: su
    ansible_python_interpreter: /usr/bin/python3
    ansible_ssh_private_key_file: $work/ssh/client_key
    ansible_ssh_common_args: >-
      -o UserKnownHostsFile=$work/ssh/known_hosts -o StrictHostKeyChecking=yes
      -o IdentitiesOnly=yes -o ConnectTimeout=10
EOF
"$repo/scripts/make-demo-image.sh" "$work/image.bin" 65536
printf 'vault_card_password: "Qs3cret"\n' >"$work/vault.yml"

# sshd and the cards need a moment: wait for both relays to accept connections and for every
# quillon-cardsim to say it is attached.
for address in 198.18.1.2 198.18.2.2; do
  for _ in $(seq 50); do
    in_ns "$ctl" bash -c "exec 3<>/dev/tcp/$address/22" 2>/dev/null && break
    sleep 0.1
  done
done
for log in "$work"/log/cardsim-*.log; do
  for _ in $(seq 50); do
    grep -q " cards on " "$log" && break
    sleep 0.1
  done
  grep -q " cards on " "$log" || { echo "run-sites-test: quillon-cardsim did not start:" >&2; cat "$log" >&2; exit 1; }
done

export HOME=$work/home ANSIBLE_COLLECTIONS_PATH=$ansible_dir ANSIBLE_LOCAL_TEMP=$work/tmp
export ANSIBLE_SSH_CONTROL_PATH_DIR=$work/cp ANSIBLE_REMOTE_TMP=$work/remote-tmp
export ANSIBLE_HOST_KEY_CHECKING=True ANSIBLE_PIPELINING=True ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=False PYTHONDONTWRITEBYTECODE=1
playbook() {  # the README's inventory, with the run's additions
  in_ns "$ctl" ansible-playbook -i "$work/sites.yml" -i "$work/run.yml" "$@"
}

echo "== facts, settings, state file and password on both sites"
playbook "$here/sites-playbook.yml" -e "work=$work" -e "@$work/vault.yml"

echo "== the README's rollout in check mode: the north's audit finds cards without a password and"
echo "   a duplicate address, so the rollout stops there and the south is never touched"
awk '/^# rollout.yml$/{on=1} on&&/^```$/{exit} on' "$repo/README.md" >"$work/rollout.yml"
set +e
(cd "$work" && playbook rollout.yml --check --diff) | tee "$work/log/rollout.log"
status=${PIPESTATUS[0]}
set -e
rollout_stopped_at_the_north_audit() {
  ((status != 0)) &&
    grep -q '^fatal: \[relay-north.example.net\]: FAILED! => .*"code": "duplicate-address"' \
      "$work/log/rollout.log" &&
    grep -q '^relay-north.example.net *: ok=[0-9]* .*failed=1' "$work/log/rollout.log" &&
    ! grep -q 'relay-south' "$work/log/rollout.log"
}
rollout_stopped_at_the_north_audit || {
  echo "run-sites-test: the rollout did not stop at the north's audit (status $status)" >&2
  exit 1
}

echo "== a firmware campaign site by site, with a card of the north that fails (as it must below)"
set +e
playbook "$here/firmware-playbook.yml" -e "work=$work" -e "@$work/vault.yml"
status=$?
set -e
/usr/bin/python3 "$here/check-firmware.py" "$work" "$status"
echo "run-sites-test: passed"
