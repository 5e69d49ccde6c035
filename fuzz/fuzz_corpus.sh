#!/usr/bin/env bash
# fuzz_corpus.sh FUZZER SOURCE_DIR WORK_DIR SECONDS [LIBFUZZER_OPTIONS...]
# Runs the built fuzz target for SECONDS in WORK_DIR on a corpus (WORK_DIR/corpus) seeded
# with a few small tables (table_open_fuzzer) or a few numbers and texts of the usual shapes
# (value_routes_fuzzer). Findings (crash-*, leak-*, timeout-*) are left in WORK_DIR and
# fail the run.
set -euo pipefail
fuzzer=$1 src=$2 work=$3 seconds=$4
shift 4
corpus=$work/corpus
mkdir -p "$corpus"
case $(basename "$fuzzer") in
  value_routes_fuzzer)
    # Byte 0 the pair, byte 1 its parameter, then the payload (value_routes_fuzzer.cpp).
    printf '\0\0     13.59' >"$corpus/number"
    printf '\1\2   -1234.50' >"$corpus/field"
    printf '\2\3\x1f\x85\xebQ\xb8\x1e\t@\x0a' >"$corpus/text"  # 3.14 in 11 bytes, 2 decimals
    printf '\3\0\x9a\x99\x99\x99\x99\x99\xf1?\xcd\xcc\xcc\xcc\xcc\x0c=@' >"$corpus/product"
    printf '\4\0\x9a\x99\x99\x99\x99\x99\xf1?\0\0\0\0\0\0\xf0?' >"$corpus/sum"
    printf '\5\5\xcd\xcc\xcc\xcc\xcc\x0c=@' >"$corpus/round"
    # The value arithmetic: 1.1 * 29.15 with two decimals each, and 22.00 / 100.
    printf '\x07\x00\x9a\x99\x99\x99\x99\x99\xf1\x3f\x66\x66\x66\x66\x66\x26\x3d\x40\x10\x10\x02' \
      >"$corpus/value_product"
    printf '\x07\x01\x00\x00\x00\x00\x00\x00\x36\x40\x05\x00\x00\x00\x00\x00\x00\x00\x10\x03\x02' \
      >"$corpus/value_quotient"
    ;;
  *)
    python3 "$src/fuzz/seed_corpus.py" "$corpus"
    ;;
esac
cd "$work"
# libFuzzer ends with 77 on a finding by default, a code that ctest may read as skipped:
# a finding must fail the run.
# -max_len: libFuzzer would otherwise keep inputs to 4096 bytes (its default with a corpus
# of small seeds), too few for a table of many memo texts and its memo file.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
  -error_exitcode=1 -print_final_stats=1 "$@" "$corpus"
