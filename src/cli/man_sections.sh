#!/bin/sh
# Writes the manual page's extra sections for help2man: the help of every
# command (as printed by CMD --help), then the fixed sections that follow it.
# $1: chengheng-cli, $2: the fixed sections, $3: the file to write.
set -eu
cli=$1
{
  echo "[COMMANDS]"
  for command in $("$cli" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p'); do
    echo ".SS $command"
    echo ".nf"
    # Lines that start with a dot or a quote would be read as requests.
    LANG=C.UTF-8 "$cli" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
    echo ".fi"
  done
  cat "$2"
} > "$3"
