#!/usr/bin/env bash
# Failures are never reported as success: each case's exit status and the
# start of its message on standard error.
set -u
cli=$1
status=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
check() {  # expected status, expected start of standard error, command
  local want=$1 message=$2
  shift 2
  local err rc
  err=$("$@" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != "$want" ] || [[ "$err" != "$message"* ]]; then
    echo "case: $*"
    echo "  wanted: exit $want, \"$message…\""
    echo "  got:    exit $rc, \"$err\""
    status=1
  fi
}
full() { "$@" > /dev/full; }
closed() { "$@" >&-; }
check 1 "chengheng-cli: 写入失败：No space left on device" full "$cli" fit demo.txt --y 2 --x 1
check 1 "chengheng-cli: 写入失败：No space left on device" full "$cli" report demo.txt --y 2 --x 1
check 1 "chengheng-cli: 写入失败：No space left on device" full "$cli" --help
check 1 "chengheng-cli: 写入失败：Bad file descriptor" closed "$cli" stats demo.txt
check 1 "chengheng-cli: Error !  数值计算中出现溢出。" "$cli" calc ln 0
check 1 "chengheng-cli: Error !  数值计算中出现溢出。" "$cli" calc ln -1
check 1 "chengheng-cli: Error !  数值计算中出现溢出。" "$cli" calc arcsin 2
check 2 "chengheng-cli: X must be a number" "$cli" calc arcsin abc
check 2 "chengheng-cli: X must be a number" "$cli" calc arcsin 0.5abc
check 2 "chengheng-cli: --date: 2024-02-30 is not a date" "$cli" report demo.txt --y 2 --x 1 --date 2024-02-30
check 2 "chengheng-cli: --date: 2023-02-29 is not a date" "$cli" report demo.txt --y 2 --x 1 --date 2023-02-29
check 0 "" "$cli" report demo.txt --y 2 --x 1 --date 2024-02-29
check 1 "chengheng-cli: 写入失败：$dir/none/x.txt：文件夹不存在" "$cli" read demo.txt -o "$dir/none/x.txt"
check 1 "chengheng-cli: 写入失败：$dir/none/r.csv：文件夹不存在" "$cli" fit demo.txt --y 2 --x 1 --residuals "$dir/none/r.csv"
check 1 "chengheng-cli: no-such-file.txt: 文件不存在" "$cli" read no-such-file.txt
# A read-only file is refused (also to root) and stays as it was.
echo old > "$dir/ro.txt"
chmod 0444 "$dir/ro.txt"
check 1 "chengheng-cli: 写入失败：$dir/ro.txt：文件只读" "$cli" read demo.txt -o "$dir/ro.txt"
if [ "$(cat "$dir/ro.txt")" != old ]; then
  echo "read -o replaced a read-only file"
  status=1
fi
# -o - writes the saved form to standard output and no file named "-".
(cd "$dir" && "$cli" read "$OLDPWD/demo.txt" -o - > saved.txt 2>/dev/null)
if [ -e "$dir/-" ] || ! grep -q "D01" "$dir/saved.txt"; then
  echo "read -o - did not write to standard output"
  status=1
fi
exit $status
