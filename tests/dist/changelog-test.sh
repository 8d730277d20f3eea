#!/usr/bin/env bash
# The newest entry of debian/changelog names the version that project(VERSION) sets, so that a
# package built straight from the tree (dpkg-buildpackage, debuild, gbp) prints what it is.
#   changelog-test.sh VERSION CHANGELOG
set -euo pipefail
version=$1
changelog=$2
first=$(head -n 1 "$changelog")
if [[ $first =~ ^quillon\ \(([^\)]*)\)\  ]] && [[ ${BASH_REMATCH[1]} == "$version" ]]; then
  echo "debian/changelog is at $version"
  exit 0
fi
echo "FAIL: debian/changelog begins '$first'; project(VERSION) is $version:" \
  "add an entry (dch -v $version) or change the project's version" >&2
exit 1
