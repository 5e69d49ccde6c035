#!/usr/bin/env bash
# run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS [-- LIBFUZZER_OPTIONS...]]
# Builds the fuzz target named by PRZELICZ_FUZZER (table_open_fuzzer when unset, or
# value_routes_fuzzer) with clang (AddressSanitizer + UBSan + libFuzzer) in BUILD_DIR and
# runs it for SECONDS (default 60) on a corpus seeded with a few small tables. Exit 77 when
# no clang is installed. Findings (crash-*, leak-*, timeout-*) are left in BUILD_DIR.
set -euo pipefail
# Both folders as absolute paths: the compiler flags below and the fuzzer's path are used
# from other working folders (each compile runs in its own folder, the fuzzer in BUILD_DIR).
src=$(cd "$1" && pwd)
mkdir -p "$2"
build=$(cd "$2" && pwd)
seconds=${3:-60}
shift $(( $# < 3 ? $# : 3 ))
[[ ${1:-} == -- ]] && shift

cxx=$(command -v clang++ || command -v clang++-14 || true)
cc=$(command -v clang || command -v clang-14 || true)
if [[ -z $cxx || -z $cc ]]; then
  echo "clang not installed: fuzz run skipped"
  exit 77
fi

cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRZELICZ_FUZZ=ON -DPRZELICZ_ASAN=ON \
  -DPRZELICZ_BENCH=OFF -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="-I$src/fuzz/compat" >/dev/null
target=${PRZELICZ_FUZZER:-table_open_fuzzer}
cmake --build "$build" --target "$target" -j2

bash "$src/fuzz/fuzz_corpus.sh" "$build/fuzz/$target" "$src" "$build/$target" "$seconds" "$@"
