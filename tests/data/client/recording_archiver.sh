#!/bin/sh
# Stands in for the archiver in the export compression tests. Records every call into calls.log beside
# itself: "--call", the arguments one per line, "--stdin", what arrived on standard input, "--end".
# "a" writes a small archive at its second-last argument unless the file no-archive exists; the exit
# status of "a" and "t" comes from the files exit-a and exit-t (0 without them). When the fifo "fifo"
# exists, "a" writes a partial archive, says "started" into the fifo and waits to be stopped.
dir=$(dirname "$0")
{
  echo "--call"
  for a in "$@"; do printf '%s\n' "$a"; done
  echo "--stdin"
  cat
  echo "--end"
} >> "$dir/calls.log"
cmd=$1
prev=""
last=""
for a in "$@"; do
  prev=$last
  last=$a
done
status=0
if [ "$cmd" = a ]; then
  if [ -p "$dir/fifo" ]; then
    printf 'PK-partial' > "$prev"
    echo started > "$dir/fifo"
    exec sleep 120
  fi
  [ -f "$dir/no-archive" ] || printf 'PK' > "$prev"
  [ -f "$dir/exit-a" ] && status=$(cat "$dir/exit-a")
elif [ "$cmd" = t ]; then
  [ -f "$dir/exit-t" ] && status=$(cat "$dir/exit-t")
fi
exit "$status"
