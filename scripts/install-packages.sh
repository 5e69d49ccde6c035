#!/usr/bin/env bash
# install-packages.sh LIST...: installs the Debian packages of the given lists of
# scripts/packages-debian.txt that are not installed yet, with apt-get, through sudo only
# when not run as root. Prints nothing when everything is there.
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

echo "installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "$0: not root and no sudo: as root, run: apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
