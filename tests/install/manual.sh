#!/usr/bin/env bash
# The installed manual renders without a single groff warning (-ww, every warning
# class), and carries the version of the installed tool.
#   manual.sh ROOT
set -euo pipefail
root=$1
manual=$root/share/man/man1/devpath.1
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings=$(groff -man -ww -z "$manual" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warnings:"$'\n'"$warnings"
# Rendered as man shows it, at the usual width and at a narrow one.
for width in 80 60; do
  warnings=$(groff -man -ww -Tutf8 -rLL=${width}n "$manual" 2>&1 > /dev/null) || fail "groff -Tutf8 failed"
  [ -z "$warnings" ] || fail "groff warnings at width $width:"$'\n'"$warnings"
done
rendered=$(groff -man -Tutf8 -P-cbou "$manual" 2> /dev/null)
version=$("$root/bin/devpath" --version)
grep -q "debugpath ${version#devpath }" <<< "$rendered" || fail "the manual does not show the version of '$version'"
for heading in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "TEXT FORMS" "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$heading\$" <<< "$rendered" || fail "the manual has no $heading section"
done
echo "manual renders cleanly ($(wc -l <<< "$rendered") lines)"
