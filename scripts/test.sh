#!/usr/bin/env bash
# Installs what is missing, checks the format, builds with warnings as errors, runs clang-tidy over
# the sources, and runs every test: the plain build,
# then everything under AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded layers
# under ThreadSanitizer, then each fuzz target over its regression inputs and for FUZZ_SECONDS
# (15 by default) from its committed corpus, then the Debian package. The Ansible collection's
# tests run after the plain build.
#
#   scripts/test.sh                  every stage, in that order (what CI runs)
#   scripts/test.sh --stage NAME...  only the stages named: format, build, ansible, tidy, asan,
#                                    tsan, fuzz, package (tidy reads the release build's compile commands and
#                                    builds it first when it is missing)
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(format build ansible tidy asan tsan fuzz package)
usage() { echo "usage: scripts/test.sh [--stage NAME]... (NAME: ${all_stages[*]})" >&2; exit 2; }
chosen=()
while (($#)); do
  case $1 in
    --stage)
      (($# >= 2)) || usage
      [[ " ${all_stages[*]} " == *" $2 "* ]] || usage
      chosen+=("$2")
      shift 2
      ;;
    --stage=*)
      [[ " ${all_stages[*]} " == *" ${1#--stage=} "* ]] || usage
      chosen+=("${1#--stage=}")
      shift
      ;;
    -h | --help) usage ;;
    *) usage ;;
  esac
done
((${#chosen[@]})) || chosen=("${all_stages[@]}")
wanted() { [[ " ${chosen[*]} " == *" $1 "* ]]; }

scripts/install-deps.sh

jobs=$(nproc)
stage() { printf '\n==== %s ====\n' "$*"; }

stage_format() {
  stage "format"
  mapfile -t sources < <(git ls-files '*.h' '*.cpp' 2>/dev/null || find src tests bench fuzz -name '*.h' -o -name '*.cpp')
  clang-format --dry-run --Werror "${sources[@]}"
}

# Configures, builds and runs the tests of one preset.
preset_run() {
  local preset=$1
  shift
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  # Most tests spend their time waiting for the cards' reply windows, not on the processor: twice
  # as many at once as there are cores.
  "$@" ctest --preset "$preset" -j "$((jobs * 2))"
}

stage_build() {
  stage "build and test"
  preset_run release
}

stage_ansible() {
  stage "Ansible collection: unit tests, ansible-doc, build, sanity"
  ansible/run-tests.sh
}

stage_tidy() {
  stage "static checks: clang-tidy over src/"
  # Alone, the stage needs the release build's compile commands and generated headers.
  if [[ ! -f build/release/compile_commands.json ]]; then
    cmake --preset release
    cmake --build --preset release -j "$jobs"
  fi
  run-clang-tidy -p build/release -quiet -j "$jobs" "^$(pwd)/src/" >build/release/clang-tidy.log 2>&1 ||
    { grep -E "(warning|error):" build/release/clang-tidy.log | sort -u; exit 1; }
}

stage_asan() {
  stage "address + undefined behaviour sanitizers"
  preset_run asan
}

stage_tsan() {
  stage "thread sanitizer: link, protocol, flows, simulator"
  # The kernel's address randomisation can collide with TSan's fixed shadow layout.
  preset_run tsan setarch "$(uname -m)" -R
}

stage_fuzz() {
  stage "fuzz targets: regressions, then a short run from the committed corpus"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  fuzz_log=$(mktemp)
  fuzz_corpus=$(mktemp -d)
  trap 'rm -rf "$fuzz_log" "$fuzz_corpus"' EXIT
  # Runs a target quietly; when it fails, shows all it said and stops.
  fuzz_run() {
    if ! "$@" >"$fuzz_log" 2>&1; then
      cat "$fuzz_log"
      echo "fuzz: $(basename "$1") failed; fix the fault and commit the input that shows it" \
        "in fuzz/regressions/$(basename "$1")/" >&2
      exit 1
    fi
  }
  local target name
  for target in build/fuzz/fuzz/fuzz_*; do
    [[ -x "$target" ]] || continue
    name=$(basename "$target")
    # Inputs that once made a target fail: each is run once.
    mapfile -t regressions < <(find "fuzz/regressions/$name" -type f ! -name 'README*' 2>/dev/null | sort)
    if ((${#regressions[@]})); then
      fuzz_run "$target" "${regressions[@]}"
      echo "$name: ${#regressions[@]} regression input(s) pass"
    fi
    # The committed corpus is only read: the run grows a copy of it.
    rm -rf "${fuzz_corpus:?}"/*
    [[ -d "fuzz/corpus/$name" ]] && cp -R "fuzz/corpus/$name/." "$fuzz_corpus/"
    fuzz_run "$target" -max_total_time="${FUZZ_SECONDS:-15}" -artifact_prefix=build/fuzz/ "$fuzz_corpus"
    echo "$name: $(tail -n 1 "$fuzz_log")"
  done
}

stage_package() {
  stage "Debian package: build, lintian, install, rights, remove, purge"
  scripts/test-package.sh
}

for name in "${all_stages[@]}"; do
  if wanted "$name"; then
    started=$SECONDS
    "stage_$name"
    echo "stage $name: $((SECONDS - started)) s"
  fi
done

stage "passed: ${chosen[*]}"
