#!/usr/bin/env bash
# chengheng-cli reads a pipe as it reads standard input: the output of a
# process substitution, of a named FIFO and of standard input must be that
# of the file itself.
set -u
cli=$1
status=0
same() {  # what, then the two commands' outputs
  if [ "$2" != "$3" ]; then
    echo "differs: $1"
    diff <(echo "$2") <(echo "$3")
    status=1
  fi
}
same "process substitution" "$("$cli" read demo.txt 2>&1)" "$("$cli" read <(cat demo.txt) 2>&1)"
same "standard input, --format csv" "$("$cli" read table.csv 2>&1)" \
  "$(cat table.csv | "$cli" read - --format csv 2>&1)"
same "standard input, --format xlsx" "$("$cli" read workbooks/book.xlsx --sheet 2 2>&1 | sed 's/^chengheng-cli: 警告: [^:]*:/W/')" \
  "$("$cli" read - --format xlsx --sheet 2 < workbooks/book.xlsx 2>&1 | sed 's/^chengheng-cli: 警告: [^:]*:/W/')"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/table.csv"
cat table.csv > "$dir/table.csv" &
same "named FIFO" "$("$cli" read table.csv 2>&1)" "$("$cli" read "$dir/table.csv" 2>&1)"
wait
# A pipe past 64 MB is refused, as standard input is.
out=$(head -c 67108865 /dev/zero | "$cli" read - 2>&1)
if [ "$out" != "chengheng-cli: -: 文件太大" ]; then
  echo "a pipe past 64 MB: $out"
  status=1
fi
exit $status
