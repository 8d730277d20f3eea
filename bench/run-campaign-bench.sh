#!/usr/bin/env bash
# What a firmware campaign costs with a wide window: 64 cards that take 30 s to program, a 1 MiB
# image, quillon-cli against quillon-cardsim over veth pairs. Each run starts the cards afresh (a
# card that took the image reports the new version and would be skipped the next time). Needs
# root.
#
#   bench/run-campaign-bench.sh [--cli PATH] [--cardsim PATH] [--runs N] [--cards N]
#
# Pairs (host end - cards end, in namespaces made for the run and removed afterwards):
#   qh0   64 cards        qh1   1 card
# Figures (median of the runs; each run must confirm every card):
#   64 at once   upgrade --parallel 64 of the 64 cards against the one card: time, ratio
#   8 at once    upgrade --parallel 8 of the same 64 cards: time, ratio
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/release/src/cli/quillon-cli
cardsim=$root/build/release/src/cardsim/quillon-cardsim
runs=3
count=64
while [[ $# -gt 0 ]]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --cardsim) cardsim=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cards) count=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

base=1358980000
version="v3.4.0K build 60"
netns="$root/tests/e2e/netns.sh" prefix="qc$$"  # the trap needs them when the script ends
"$netns" check
work=$(mktemp -d)
trap '"$netns" down "$prefix"; rm -rf "$work"' EXIT
"$netns" up "$prefix" 2
side="\"firmwareSide\": {\"programmingMs\": 30000, \"versionAfter\": \"$version\", \"restartMs\": 2000}"
echo "{\"cards\": [{\"serial\": $base, \"count\": $count, $side}]}" > "$work/fleet0.json"
echo "{\"cards\": [{\"serial\": $((base + 1000)), $side}]}" > "$work/fleet1.json"
"$root/scripts/make-demo-image.sh" "$work/image.bin" 1048576

in_host() { ip netns exec "$prefix-host" "$@"; }

# Fresh cards on pair PAIR; the previous ones go first.
cards_up() {
  if [[ -n ${sim_pid:-} ]]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  ip netns exec "$prefix-cards" "$cardsim" -i "qc$1" --fleet "$work/fleet$1.json" 2>/dev/null &
  sim_pid=$!
  for _ in $(seq 50); do
    in_host "$cli" --adapter "qh$1" show "$2" >/dev/null 2>&1 && return
    sleep 0.2
  done
  echo "the cards on qc$1 never answered" >&2
  exit 1
}

# Upgrades every card of pair PAIR, N at a time; prints the milliseconds, checks that all were
# confirmed.
campaign() {  # PAIR N CARDS
  local start=$EPOCHREALTIME
  in_host "$cli" --adapter "qh$1" upgrade "$work/image.bin" --all --parallel "$2" \
    --to-version "$version" --report "$work/report.json" > "$work/out" 2> "$work/err" || true
  local end=$EPOCHREALTIME
  local confirmed
  confirmed=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["summary"]["confirmed"])' \
    "$work/report.json")
  [[ $confirmed -eq $3 ]] || echo "  qh$1 --parallel $2: $confirmed of $3 confirmed: $(tail -n 1 "$work/out")" >&2
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%d\n", (e - s) * 1000}'
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "quillon-cli: $cli"
one=() wide=() eight=()
for _ in $(seq "$runs"); do
  cards_up 1 $((base + 1000))
  one+=("$(campaign 1 1 1)")
  cards_up 0 "$base"
  wide+=("$(campaign 0 64 "$count")")
  cards_up 0 "$base"
  eight+=("$(campaign 0 8 "$count")")
done
m1=$(printf '%s\n' "${one[@]}" | median)
m64=$(printf '%s\n' "${wide[@]}" | median)
m8=$(printf '%s\n' "${eight[@]}" | median)
echo "one card         ${m1} ms (${one[*]})"
echo "64 at once       $count cards ${m64} ms (${wide[*]}), ratio to one card $(ratio "$m64" "$m1")"
echo "8 at once        $count cards ${m8} ms (${eight[*]}), ratio to one card $(ratio "$m8" "$m1")"
