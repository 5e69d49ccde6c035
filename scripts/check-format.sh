#!/usr/bin/env bash
# Checks that every C and C++ source of the repository is as clang-format (.clang-format)
# writes it; lists the files that are not. `bash scripts/check-format.sh --fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format || command -v clang-format-14 || true)
[[ -n $format ]] || { echo "clang-format is not installed (bash scripts/install-packages.sh base)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [[ ${1:-} == --fix ]]; then
  "$format" -i "${files[@]}"
  exit 0
fi
"$format" --dry-run --Werror "${files[@]}"
