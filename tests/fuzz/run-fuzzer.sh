#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seed corpus. New inputs go to a
# fresh working corpus in the build tree, never into the repository; a finding leaves
# its input there as crash-*, leak-*, timeout-* or oom-* and fails the run.
#   run-fuzzer.sh TARGET SECONDS SEED_DIR WORK_DIR [LONG_MAX_LEN]
# With LONG_MAX_LEN, the last third of the time runs on the corpus found so far with
# inputs up to LONG_MAX_LEN bytes, grown at once (-len_control=0), so that nodes and
# paths near the 16-bit Length limit are tried; the first two thirds keep libFuzzer's
# default lengths, where most coverage is found.
set -euo pipefail
target=$1 seconds=$2 seeds=$3 work=$4 long=${5:-}
rm -rf "$work"
mkdir -p "$work/corpus"
common=(-timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/")
if [ -z "$long" ]; then
  "$target" -max_total_time="$seconds" "${common[@]}" "$work/corpus" "$seeds"
  exit
fi
short=$(( seconds * 2 / 3 ))
"$target" -max_total_time="$short" "${common[@]}" "$work/corpus" "$seeds"
"$target" -max_total_time="$(( seconds - short ))" -max_len="$long" -len_control=0 "${common[@]}" "$work/corpus" "$seeds"
