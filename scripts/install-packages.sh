#!/usr/bin/env bash
# install-packages.sh LIST...: installs the Debian packages of the given lists of
# scripts/packages-debian.txt that are not installed yet, with apt-get, through sudo only
# when not run as root. Says what it installs and what that costs (packages, download, disk),
# keeps apt's own output in a log (shown when it fails) and counts the packages off on a
# terminal. Prints nothing when everything is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
(($#)) || { echo "usage: $0 LIST... (base, windows)" >&2; exit 2; }

wanted=()
while read -r list package _; do
  for asked in "$@"; do
    [[ $list == "$asked" ]] && wanted+=("$package")
  done
done < <(sed -e 's/#.*//' "$here/packages-debian.txt")
((${#wanted[@]})) || { echo "$0: no package listed for: $*" >&2; exit 2; }

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "$0: not root and no sudo: as root, run: apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get)
echo "Debian packages missing: ${missing[*]}"
echo "reading the package lists (apt-get update) ..."
"${apt[@]}" update -qq >/dev/null

# What it costs, from apt's own plan, asked for and answered "no".
plan=$("${apt[@]}" install --assume-no --no-install-recommends "${missing[@]}" 2>/dev/null || true)
count=$(sed -n 's/^[0-9]* upgraded, \([0-9]*\) newly installed.*/\1/p' <<<"$plan")
download=$(sed -n 's|^Need to get \([^ ]* [^ ]*\) of archives.*|\1|p' <<<"$plan")
disk=$(sed -n 's/^After this operation, \([^ ]* [^ ]*\) of additional disk space.*/\1/p' <<<"$plan")
echo "installing them and what they need: ${count:-?} packages"
echo "  (${download:-?} to download, ${disk:-?} of disk space; some minutes) ..."

# apt's and dpkg's lines (thousands) go to a log; on a terminal one line counts them off.
log=$(mktemp "${TMPDIR:-/tmp}/przelicz-packages-XXXXXX.log")
counted() {
  local got=0 set=0 line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    case $line in
      Get:*) got=$((got + 1)) ;;
      "Setting up "*) set=$((set + 1)) ;;
      *) continue ;;
    esac
    [[ -t 1 ]] && printf '\r  downloaded %d, set up %d of %s packages ' "$got" "$set" "${count:-?}"
  done
  [[ -t 1 ]] && printf '\n'
  return 0
}
if ! "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}" 2>&1 | counted; then
  echo "$0: apt-get install failed; the end of its log ($log):" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
rm -f "$log"
echo "installed."
