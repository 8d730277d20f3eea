#!/usr/bin/env bash
# What applying a state file to many cards costs against one card and against a plain search,
# measured with quillon-cli against quillon-cardsim over veth pairs; each figure a ratio taken in
# the same run. Needs root.
#
#   bench/run-fleet-bench.sh [--cli PATH] [--cardsim PATH] [--runs N]
#
# Pairs (host end - cards end, in namespaces made for the run and removed afterwards):
#   qh0   256 cards        qh1   1 card
# Figures:
#   apply     apply switching Telnet on or off on the 256 cards of qh0 against the same apply on
#             the one card of qh1: median time, ratio
#   again     a second apply of the same file on qh0 (nothing to change) against list of qh0:
#             median time, ratio
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/build/release/src/cli/quillon-cli
cardsim=$root/build/release/src/cardsim/quillon-cardsim
runs=5
inside=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --inside) inside=$2; shift 2 ;;  # the second half, run in the host namespace
    --cli) cli=$2; shift 2 ;;
    --cardsim) cardsim=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

base=1358970000

setup() {
  netns="$root/tests/e2e/netns.sh" prefix="qf$$"  # the trap needs them when the script ends
  "$netns" check
  work=$(mktemp -d)
  trap '"$netns" down "$prefix"; rm -rf "$work"' EXIT
  "$netns" up "$prefix" 2
  echo "{\"cards\": [{\"serial\": $base, \"count\": 256}]}" > "$work/fleet0.json"
  echo "{\"cards\": [{\"serial\": $((base + 1000)), \"count\": 1}]}" > "$work/fleet1.json"
  for i in 0 1; do
    ip netns exec "$prefix-cards" "$cardsim" -i "qc$i" --fleet "$work/fleet$i.json" 2>/dev/null &
  done
  for telnet in off 23; do
    printf 'version: 1\ncards:\n  - match: {all: true}\n    services: {telnet: %s}\n' "$telnet" \
      > "$work/telnet-$telnet.yaml"
  done
  ip netns exec "$prefix-host" bash "$0" --inside "$work" --cli "$cli" --runs "$runs"
}

if [[ -z $inside ]]; then
  setup
  exit
fi
work=$inside

millis() {
  local start=$EPOCHREALTIME
  "$@" > "$work/out" 2> "$work/err" || true
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%d\n", (e - s) * 1000}'
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
summary() { tail -n 1 "$work/out"; }

for _ in $(seq 50); do
  "$cli" --adapter qh0 show $((base + 255)) >/dev/null 2>&1 && break
  sleep 0.2
done

apply() {  # ADAPTER FILE
  "$cli" --adapter "$1" apply "$2" --yes --journal "$work/journal.jsonl"
}

echo "quillon-cli: $cli"
many=() one=() again=() list=()
for run in $(seq "$runs"); do
  telnet=$([[ $((run % 2)) -eq 1 ]] && echo off || echo 23)
  many+=("$(millis apply qh0 "$work/telnet-$telnet.yaml")")
  grep -q "256 cards: 256 changed" "$work/out" || echo "  256 cards: $(summary)"
  one+=("$(millis apply qh1 "$work/telnet-$telnet.yaml")")
  grep -q "1 card: 1 changed" "$work/out" || echo "  one card: $(summary)"
  again+=("$(millis apply qh0 "$work/telnet-$telnet.yaml")")
  grep -q "256 cards: 256 unchanged" "$work/out" || echo "  again: $(summary)"
  list+=("$(millis "$cli" --adapter qh0 list --json)")
done
m256=$(printf '%s\n' "${many[@]}" | median) m1=$(printf '%s\n' "${one[@]}" | median)
echo "apply    one service: 256 cards ${m256} ms, one card ${m1} ms, ratio $(ratio "$m256" "$m1")"
ma=$(printf '%s\n' "${again[@]}" | median) ml=$(printf '%s\n' "${list[@]}" | median)
echo "again    256 cards, nothing to change: apply ${ma} ms, list ${ml} ms, ratio $(ratio "$ma" "$ml")"
