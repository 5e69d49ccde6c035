#!/usr/bin/env bash
# Sets up a fresh Debian machine for przelicz (the packages of the list "base" of
# scripts/packages-debian.txt that are missing), builds the program and runs it on a copy of
# the example price table in scratch/, showing the records before and after the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh base
echo "building (build/) ..."
cmake --preset default >/dev/null
cmake --build --preset default --target przelicz dbfshow >/dev/null
rm -rf scratch && mkdir scratch
cp examples/AS.DBF scratch/AS.DBF
echo "Before (records marked * are deleted and stay as they are):"
build/dbfshow scratch/AS.DBF
status=0
(cd scratch && ../build/przelicz) || status=$?
echo
echo "After (exit code $status):"
build/dbfshow scratch/AS.DBF
