#!/usr/bin/env bash
# Sets up a fresh Debian machine for przelicz (the packages of the list "base" of
# scripts/packages-debian.txt that are missing), builds the program and runs it on a copy of
# the example price table in scratch/, showing the records before and after the run.
#
# The job runs without the terminal, as a nightly job does: on a terminal it would clear the
# screen, and the table shown before the run with it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh base

echo "building przelicz and dbfshow in build/ (the first time, a few minutes) ..."
if ! configured=$(cmake --preset default 2>&1); then
  printf '%s\n' "$configured" >&2
  exit 1
fi
log=build/demo-build.log
: >"$log"
# The build's own lines go to the log; its percentage shows on one line (on a terminal) or
# every tenth of the way (elsewhere).
progress() {
  local line percent shown=-10
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    percent=${BASH_REMATCH[1]}
    if [[ -t 1 ]]; then
      printf '\r  %3d%%' "$percent"
    elif ((percent >= shown + 10)); then
      shown=$percent
      echo "  $percent%"
    fi
  done
  [[ -t 1 ]] && printf '\r  done\n'
  return 0
}
if ! cmake --build --preset default --target przelicz dbfshow 2>&1 | progress; then
  echo "the build failed; the end of its log ($log):" >&2
  tail -n 30 "$log" >&2
  exit 1
fi

# dbfshow fits its lines to the terminal's width.
if [[ -t 1 ]]; then
  COLUMNS=$(tput cols 2>/dev/null || echo 80)
  export COLUMNS
fi
rm -rf scratch && mkdir scratch
cp examples/AS.DBF scratch/AS.DBF
echo
echo "Before (scratch/AS.DBF; records marked * are deleted and stay as they are):"
build/dbfshow scratch/AS.DBF
echo
echo "running przelicz in scratch/, without the terminal as a nightly job runs ..."
status=0
(cd scratch && setsid -w ../build/przelicz </dev/null) || status=$?
echo
echo "After (exit code $status): CENAM = CENA_PZ x 1.1, CENA2M = CENAM plus the tax"
build/dbfshow scratch/AS.DBF
