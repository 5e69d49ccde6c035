#!/usr/bin/env bash
# fuzz_corpus.sh FUZZER SOURCE_DIR WORK_DIR SECONDS [LIBFUZZER_OPTIONS...]
# Runs the built fuzz target for SECONDS in WORK_DIR on a corpus (WORK_DIR/corpus) seeded
# with a few small tables. Findings (crash-*, leak-*, timeout-*) are left in WORK_DIR and
# fail the run.
set -euo pipefail
fuzzer=$1 src=$2 work=$3 seconds=$4
shift 4
corpus=$work/corpus
mkdir -p "$corpus"
python3 "$src/fuzz/seed_corpus.py" "$corpus"
cd "$work"
# libFuzzer ends with 77 on a finding by default, a code that ctest may read as skipped:
# a finding must fail the run.
# -max_len: libFuzzer would otherwise keep inputs to 4096 bytes (its default with a corpus
# of small seeds), too few for a table of many memo texts and its memo file.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
  -error_exitcode=1 -print_final_stats=1 "$@" "$corpus"
