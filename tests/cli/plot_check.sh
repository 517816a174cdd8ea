#!/usr/bin/env bash
# Runs chengheng-cli plot with -o into a fresh folder and checks that it ends
# with status 0 and nothing on standard error, prints the status line of the
# golden file, and writes an 800 x 600 picture: a PNG with that header, or an
# SVG document of that view box. UPDATE_GOLDEN=1 rewrites the golden file.
set -u
cli=$1
golden=$2
ext=$3
shift 3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$dir/plot.$ext"
"$cli" plot "$@" -o "$out" >"$dir/stdout" 2>"$dir/stderr" </dev/null
status=$?
if [ "$status" -ne 0 ] || [ -s "$dir/stderr" ]; then
  echo "chengheng-cli plot $* ended with status $status:"
  cat "$dir/stderr"
  exit 1
fi
if [ "${UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$dir/stdout" "$golden"
elif ! diff -u "$golden" "$dir/stdout"; then
  exit 1
fi
case $ext in
  png)
    # signature, IHDR chunk, width 800 (0x320), height 600 (0x258)
    header=$(od -An -tx1 -N24 "$out" | tr -d ' \n')
    if [ "$header" != 89504e470d0a1a0a0000000d494844520000032000000258 ]; then
      echo "not an 800 x 600 PNG: $header"
      exit 1
    fi
    ;;
  svg)
    if ! grep -q '<svg' "$out" || ! grep -q 'viewBox="0 0 800 600"' "$out"; then
      echo "not an 800 x 600 SVG document"
      exit 1
    fi
    ;;
esac
