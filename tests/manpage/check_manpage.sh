#!/bin/bash
# Checks the manual page: groff reads it with every warning on and man renders
# it at 80 columns, both without a word on stderr; and every return code of the
# README's table has its entry under EXIT STATUS.
#   check_manpage.sh MANPAGE README [CODE...]
# With CODEs, those are the exit statuses to find instead of the README's table.
# Exit 77 (skipped) when groff or man is not installed.
set -uo pipefail
page="$1"
readme="$2"
shift 2
for tool in groff man; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (Debian: groff-base, man-db); skipped"
    exit 77
  fi
done
failed=0

err="$(groff -ww -man -z "$page" 2>&1 >/dev/null)"
if [ -n "$err" ]; then
  echo "groff -ww -man -z $page:"
  echo "$err"
  failed=1
fi

# C.UTF-8 exists on every Debian system, so man has no locale to complain of.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
err="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >"$out")"
if [ -n "$err" ]; then
  echo "man -l $page:"
  echo "$err"
  failed=1
fi

for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  if ! grep -qx "$section" "$out"; then
    echo "section $section is missing"
    failed=1
  fi
done

# The return codes: the first cell of every row of the README's table, each
# one a tag at the start of a line of the rendered EXIT STATUS section.
if [ $# -gt 0 ]; then
  codes="$(printf '%s\n' "$@")"
else
  codes="$(sed -n '/^## Return codes/,/^## /p' "$readme" | sed -n 's/^| \([^|]*[^ |]\) *|.*/\1/p' |
    grep -vx -e code -e '---*')"
fi
if [ -z "$codes" ]; then
  echo "no return-code table found in $readme"
  failed=1
fi
exit_status="$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$out")"
while IFS= read -r code; do
  [ -n "$code" ] || continue
  if ! grep -qF -- "       $code " <<<"$exit_status"; then
    echo "return code \"$code\" of the README has no entry under EXIT STATUS"
    failed=1
  fi
done <<<"$codes"

[ "$failed" -eq 0 ] && echo "manual page $page: no warnings, all sections and return codes"
exit "$failed"
