#!/usr/bin/env bash
# Tests the Ansible collection quillon.cards: the modules' unit tests (with quillon-cli
# replaced), ansible-doc of every module, the collection build, ansible-test sanity for the
# tests that run offline on Debian's packages, and two simulated sites driven over SSH (as root,
# where network namespaces can be made; quillon-cli and quillon-cardsim of build/release, built
# when missing). Installs what is missing with apt-get.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
collection=$here/ansible_collections/quillon/cards
python=/usr/bin/python3  # Debian's, the one its ansible-core and pytest belong to

# Its packages are among the project's own.
"$here/../scripts/install-deps.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ansible-test keeps its virtual environments under ~/.ansible: a home of our own keeps the
# user's untouched.
export HOME=$work/home ANSIBLE_COLLECTIONS_PATH=$here ANSIBLE_LOCAL_TEMP=$work/tmp
export PYTHONDONTWRITEBYTECODE=1  # leaves the tree and the collection as they are
mkdir -p "$HOME" "$ANSIBLE_LOCAL_TEMP"

echo "== unit tests"
(cd "$here" && "$python" -m pytest -q -p no:cacheprovider tests/unit)

echo "== ansible-doc"
for module in "$collection"/plugins/modules/*.py; do
  name=quillon.cards.$(basename "$module" .py)
  ansible-doc "$name" >"$work/doc.txt"
  grep -q "^EXAMPLES:" "$work/doc.txt" && grep -q "^RETURN VALUES:" "$work/doc.txt" ||
    { echo "run-tests: ansible-doc $name lacks its examples or return values" >&2; exit 1; }
  echo "$name"
done

echo "== ansible-galaxy collection build"
# The collection carries the project's version.
project=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
galaxy=$(sed -n 's/^version: *//p' "$collection/galaxy.yml")
[[ -n "$project" && "$project" == "$galaxy" ]] ||
  { echo "run-tests: galaxy.yml has version '$galaxy', CMakeLists.txt '$project'" >&2; exit 1; }
ansible-galaxy collection build "$collection" --output-path "$work/dist" >/dev/null
ls "$work/dist"

echo "== ansible-test sanity"
# ansible-test runs inside a tree .../ansible_collections/NAMESPACE/NAME.
copy=$work/src/ansible_collections/quillon/cards
mkdir -p "$(dirname "$copy")"
cp -r "$collection" "$copy"
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
# Tests without requirements of their own, and those whose requirements Debian packages:
# ansible-test would pip-install these into a virtual environment per test, which needs the
# internet, so each environment is made beforehand on Debian's packages instead. Left out:
# changelog (no changelog kept), shellcheck and pslint (no shell or PowerShell files), mypy
# (not a test for collections in this release).
tests=(action-plugin-docs ansible-doc compile empty-init future-import-boilerplate ignores
       import line-endings metaclass-boilerplate no-assert no-basestring no-dict-iteritems
       no-dict-iterkeys no-dict-itervalues no-get-exception no-illegal-filenames
       no-main-display no-smart-quotes no-unicode-literals pep8 pylint replace-urlopen
       runtime-metadata shebang symlinks use-argspec-type-path use-compat-six validate-modules
       yamllint)
selection=()
for test in "${tests[@]}"; do selection+=(--test "$test"); done
sanity=(ansible-test sanity --python "$version" --python-interpreter "$python" "${selection[@]}")
# Each priming pass creates the next environment and stops where it would fetch pip: that
# environment is then made from Debian's Python with its packages, and marked as ready.
for _ in $(seq 20); do
  (cd "$copy" && "${sanity[@]}" --prime-venvs >"$work/prime.log" 2>&1) && break
  seeded=0
  for venv in "$HOME"/.ansible/test/venv/sanity*/"$version"/*; do
    [[ -d "$venv" && ! -e "$venv/marker.txt" ]] || continue
    rm -rf "$venv"
    "$python" -m venv --system-site-packages --without-pip "$venv"
    echo '[]' >"$venv/meta.install.json"
    "$python" -c 'import yaml; print("true" if yaml.__with_libyaml__ else "false")' >"$venv/meta.yaml.json"
    touch "$venv/marker.txt"
    seeded=1
  done
  [[ $seeded -eq 1 ]] || { cat "$work/prime.log" >&2; exit 1; }
done
(cd "$copy" && "${sanity[@]}")
echo "run-tests: sanity passed: ${tests[*]}"

echo "== two simulated sites over SSH"
build=$here/../build/release
cli=$build/src/cli/quillon-cli cardsim=$build/src/cardsim/quillon-cardsim
if [[ ! -x "$cli" || ! -x "$cardsim" ]]; then
  (cd "$here/.." && cmake --preset release >/dev/null &&
    cmake --build --preset release --target quillon-cli quillon-cardsim -j "$(nproc)")
fi
started=$SECONDS
status=0
"$here/tests/sites/run-sites-test.sh" "$cli" "$cardsim" || status=$?
case $status in
  0) echo "run-tests: two sites over SSH passed in $((SECONDS - started)) s" ;;
  77) ;;  # the test said why it was skipped
  *) exit "$status" ;;
esac
