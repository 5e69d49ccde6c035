#!/usr/bin/env bash
# install-packages.sh LIST...: installs the Debian packages of the given lists of
# scripts/packages-debian.txt that are not installed yet, with apt-get, through sudo only
# when not run as root. Says what it installs and what that costs (packages, download, disk)
# from a simulation of apt-get, which installs nothing, before it installs anything; keeps
# apt's own output in a log (shown when it fails) and counts the packages off as apt unpacks
# and sets them up (on a terminal as it goes, and in its last line). Prints nothing when
# everything is there.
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

# What it costs, from apt's own plan: a simulation (-s) installs nothing, whatever it finds.
# Its "Inst" lines are the packages apt will unpack, its "Conf" lines those it will set up.
if ! plan=$("${apt[@]}" install -s --no-install-recommends "${missing[@]}" 2>&1); then
  echo "$0: apt-get cannot install them:" >&2
  tail -n 20 <<<"$plan" >&2
  exit 1
fi
unpack=$(grep -c '^Inst ' <<<"$plan" || true)
setup=$(grep -c '^Conf ' <<<"$plan" || true)
# The sizes of those packages at the versions apt chose: "Inst name [old] (version ...)".
versions=$(sed -n 's/^Inst \([^ ]*\) \(\[[^]]*\] \)\{0,1\}(\([^ ]*\) .*/\1=\3/p' <<<"$plan")
sizes=$(apt-cache show --no-all-versions $versions 2>/dev/null |
  awk '/^Size:/ { d += $2 } /^Installed-Size:/ { i += $2 }
       END { printf "%.0f MB to download, %.0f MB of disk", d / 1e6, i * 1024 / 1e6 }') ||
  sizes="the sizes unknown"
echo "installing them and what they need: $unpack packages to unpack, $setup to set up"
echo "  (at most ${sizes:-the sizes unknown}; some minutes) ..."

# apt's and dpkg's lines (thousands) go to a log; one line counts them off, on a terminal as
# they come and at the end in any case.
log=$(mktemp "${TMPDIR:-/tmp}/przelicz-packages-XXXXXX.log")
counted() {
  local unpacked=0 set=0 line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    case $line in
      "Unpacking "*) unpacked=$((unpacked + 1)) ;;
      "Setting up "*) set=$((set + 1)) ;;
      *) continue ;;
    esac
    [[ -t 1 ]] && printf '\r  unpacked %d of %d, set up %d of %d packages ' \
      "$unpacked" "$unpack" "$set" "$setup"
  done
  [[ -t 1 ]] && printf '\r'
  printf '  unpacked %d of %d, set up %d of %d packages\n' "$unpacked" "$unpack" "$set" "$setup"
  return 0
}
if ! "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}" 2>&1 | counted; then
  echo "$0: apt-get install failed; the end of its log ($log):" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
rm -f "$log"
echo "installed."
