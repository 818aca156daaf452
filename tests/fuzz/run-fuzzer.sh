#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seed corpus. New inputs go to a
# fresh working corpus in the build tree, never into the repository; a finding leaves
# its input there as crash-*, leak-*, timeout-* or oom-* and fails the run.
#   run-fuzzer.sh TARGET SECONDS SEED_DIR WORK_DIR
set -euo pipefail
target=$1 seconds=$2 seeds=$3 work=$4
rm -rf "$work"
mkdir -p "$work/corpus"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"
