#!/usr/bin/env bash
# check-windows-zip.sh ZIP: unpacks the Windows zip into a temporary folder, checks that it
# holds przelicz.exe, with its version resource and a usage text for Windows, and its two
# texts with CR LF line ends, written for a Windows office (the Windows build's test of
# them, under wine), and runs that przelicz.exe under
# wine, without a terminal, on a copy of the example table. The table must come out as the
# Linux program (build/przelicz) makes it, or, without one, as build-windows/przelicz.exe
# does; and changed. Needs wine and its prefix set up (WINEPREFIX), as .ci/windows does.
set -euo pipefail
cd "$(dirname "$0")/.."
zip=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows zip: $*" >&2; exit 1; }

(cd "$work" && cmake -E tar xf "$zip")
dir=$(echo "$work"/przelicz-*-win64)
[[ -d $dir ]] || fail "no folder przelicz-<version>-win64 in $zip"
for name in przelicz.exe PRZELICZ.TXT READ-ME.TXT; do
  [[ -f $dir/$name ]] || fail "$name missing"
done
for name in PRZELICZ.TXT READ-ME.TXT; do
  lines=$(wc -l <"$dir/$name")
  crlf=$(grep -c $'\r$' "$dir/$name" || true)
  [[ $lines -gt 0 && $lines -eq $crlf ]] || fail "$name: $crlf of $lines lines end with CR LF"
done

# The version resource, as Explorer's Properties > Details shows it: each name of the
# resource's strings (UTF-16) is followed by its value.
version=${dir##*/przelicz-}
version=${version%-win64}
resource_value() {
  strings -e l "$dir/przelicz.exe" | awk -v name="$1" 'previous == name { print; exit } { previous = $0 }'
}
for expected in "ProductName=przelicz" "OriginalFilename=przelicz.exe" \
  "FileVersion=$version" "ProductVersion=$version"; do
  [[ $(resource_value "${expected%%=*}") == "${expected#*=}" ]] ||
    fail "przelicz.exe: the version resource lacks ${expected%%=*} ${expected#*=}"
done
[[ $(resource_value FileDescription) == *"price table"* ]] ||
  fail "przelicz.exe: the version resource has no description"

# /? speaks of Windows: ERRORLEVEL and the texts of the zip, not the manual page or signals.
usage=$(cd "$work" && wine "$dir/przelicz.exe" '/?' </dev/null 2>&1 | tr -d '\r')
for phrase in '%ERRORLEVEL%' 'PRZELICZ.TXT'; do
  grep -qF -- "$phrase" <<<"$usage" || fail "przelicz.exe /? does not name $phrase: $usage"
done
for phrase in 'man przelicz' 'SIGTERM'; do
  if grep -qF -- "$phrase" <<<"$usage"; then fail "przelicz.exe /? speaks of $phrase: $usage"; fi
done

# The texts as unpacked: for a Windows office, and CR LF throughout. The test that checks
# them in the source tree (tests/app/zip_texts_test.cpp) checks them here, under wine.
texts_test=build-windows/tests/app_unit_tests.exe
[[ -f $texts_test ]] || fail "$texts_test missing: build the Windows tests first"
texts_dir=$(winepath -w "$dir" 2>/dev/null) || texts_dir=$dir
PRZELICZ_ZIP_TEXTS=$texts_dir wine "$texts_test" \
  --gtest_filter='ZipTextsTest.*' </dev/null >"$work/texts.out" 2>&1 ||
  fail "the texts in the zip: $(grep -v '^\[' "$work/texts.out" | head -40)"

# Runs program $2... in a new folder $1 with a copy of the example; prints the exit code.
run_on_example() {
  local folder=$1
  shift
  mkdir "$folder"
  cp examples/AS.DBF "$folder/AS.DBF"
  local status=0
  (cd "$folder" && setsid -w "$@" </dev/null >/dev/null 2>"$folder.err") || status=$?
  echo "$status"
}
status=$(run_on_example "$work/zipped" wine "$dir/przelicz.exe")
[[ $status -eq 0 ]] || fail "przelicz.exe from the zip ended with $status: $(cat "$work/zipped.err")"
if [[ -x build/przelicz ]]; then
  reference=("$PWD/build/przelicz")
else
  reference=(wine "$PWD/build-windows/przelicz.exe")
fi
status=$(run_on_example "$work/reference" "${reference[@]}")
[[ $status -eq 0 ]] || fail "${reference[*]} ended with $status"
cmp -s examples/AS.DBF "$work/zipped/AS.DBF" && fail "przelicz.exe from the zip changed nothing"
cmp "$work/reference/AS.DBF" "$work/zipped/AS.DBF" ||
  fail "przelicz.exe from the zip wrote another table than ${reference[*]}"
# The nightly batch file of PRZELICZ.TXT for a folder of the computer, run by cmd as Task
# Scheduler runs it, with the zip's program, a folder and a log of the check in place of
# the text's: its ERRORLEVEL is the program's, and its log says when the run began and what
# it ended with. Three nights: the example table, a damaged table, and no table; and a
# folder that is not there.
batch=$work/nightly.bat
mkdir "$work/night"
text=$(tr -d '\r' <"$dir/PRZELICZ.TXT" |
  awk '/^        @echo off$/ { found = 1 } found && /^$/ { exit } found { print substr($0, 9) }')
[[ $text == *'przelicz.exe //INFO'* ]] || fail "PRZELICZ.TXT: no nightly batch file found"
text=${text//'C:\PRZELICZ\przelicz.exe'/"$(winepath -w "$dir/przelicz.exe")"}
text=${text//'C:\PRZELICZ\przelicz-log.txt'/"$(winepath -w "$work/night.log")"}
text=${text//'D:\BIURO\DANE'/"$(winepath -w "$work/night")"}
sed 's/$/\r/' <<<"$text" >"$batch"
night() {
  local expected=$1 status=0
  : >"$work/night.log"
  (cd "$work" && wine cmd /c "$(winepath -w "$batch")" </dev/null >/dev/null 2>&1) || status=$?
  [[ $status -eq $expected ]] ||
    fail "the nightly batch file ended with $status, not $expected: $(cat "$work/night.log")"
  tr -d '\r' <"$work/night.log" | head -n 1 | grep -q ' przelicz in ' ||
    fail "the nightly batch file's log does not begin with the date: $(cat "$work/night.log")"
  tr -d '\r' <"$work/night.log" | tail -n 1 | grep -qx "ERRORLEVEL $expected *" ||
    fail "the nightly batch file's log does not end with ERRORLEVEL $expected: $(cat "$work/night.log")"
}
cp examples/AS.DBF "$work/night/AS.DBF"
night 0
cmp -s examples/AS.DBF "$work/night/AS.DBF" && fail "the nightly batch file changed nothing"
printf 'not a table' >"$work/night/AS.DBF"
night 1
rm "$work/night/AS.DBF"
night 0
grep -q 'NIE brak as.dbf' "$work/night.log" || fail "no table: the log does not say so"
rm -r "$work/night"
status=0
(cd "$work" && wine cmd /c "$(winepath -w "$batch")" </dev/null >/dev/null 2>&1) || status=$?
[[ $status -eq 2 ]] || fail "the nightly batch file ended with $status in a missing folder, not 2"

echo "windows zip: $(basename "$zip") holds przelicz.exe (version resource $version)," \
  "PRZELICZ.TXT and READ-ME.TXT (texts for Windows; the nightly batch file works);" \
  "it recalculates the example as ${reference[*]} does"
