#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seed corpus. New inputs go to a
# fresh working corpus in the build tree, never into the repository; a finding leaves
# its input there as crash-*, leak-*, timeout-*, slow-unit-* or oom-* and fails the run,
# and the input is printed in base64, so that a log alone is enough to replay it.
#   run-fuzzer.sh TARGET SECONDS SEED_DIR WORK_DIR [LONG_MAX_LEN]
# With LONG_MAX_LEN, the last third of the time runs on the corpus found so far with
# inputs up to LONG_MAX_LEN bytes, grown at once (-len_control=0), so that nodes and
# paths near the 16-bit Length limit are tried; the first two thirds keep libFuzzer's
# default lengths, where most coverage is found.
set -uo pipefail
target=$1 seconds=$2 seeds=$3 work=$4 long=${5:-}
rm -rf "$work"
mkdir -p "$work/corpus"
common=(-timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/")

# Prints each input the fuzzer left behind: its name, size and bytes (the first 64 KiB).
show_findings() {
  local found
  for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/slow-unit-* "$work"/oom-*; do
    [ -e "$found" ] || continue
    echo "finding: $(basename "$found"), $(stat -c %s "$found") bytes; replay with: $target FILE"
    echo "write FILE with: base64 -d > FILE <<'END'"
    head -c 65536 "$found" | base64
    echo "END"
  done
}

run() {
  "$target" "${common[@]}" "$@" "$work/corpus" "$seeds"
  local status=$?
  if [ "$status" -ne 0 ]; then
    show_findings
    exit "$status"
  fi
}

if [ -z "$long" ]; then
  run -max_total_time="$seconds"
  exit 0
fi
short=$(( seconds * 2 / 3 ))
run -max_total_time="$short"
run -max_total_time="$(( seconds - short ))" -max_len="$long" -len_control=0
