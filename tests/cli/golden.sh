#!/usr/bin/env bash
# Runs chengheng-cli with the given arguments and compares what it prints
# (standard output, then standard error and the exit status when there are
# any) with a golden file. UPDATE_GOLDEN=1 rewrites the golden file instead.
set -u
cli=$1
golden=$2
shift 2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$cli" "$@" >"$out" 2>"$err" </dev/null
status=$?
actual=$(mktemp)
trap 'rm -f "$out" "$err" "$actual"' EXIT
{
  cat "$out"
  if [ -s "$err" ]; then echo "--- stderr"; cat "$err"; fi
  if [ "$status" -ne 0 ]; then echo "--- exit $status"; fi
} >"$actual"
if [ "${UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$actual" "$golden"
  exit 0
fi
if ! diff -u "$golden" "$actual"; then
  echo "output of: chengheng-cli $*"
  exit 1
fi
