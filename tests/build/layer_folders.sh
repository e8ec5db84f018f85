#!/usr/bin/env bash
# The include graph between the folders of platform/ has no cycle: each "#include "DIR/..."
# of a file in folder A is an edge A -> DIR, and tsort finds any loop. A public header in
# include/DIR belongs to DIR; the files at the top of platform/ (and include/) to "top".
#   layer_folders.sh PLATFORM_DIR
set -euo pipefail
cd "$1"
edges=$(for f in $(find . -name '*.h' -o -name '*.cpp'); do
  from=$(dirname "${f#./}"); from=${from#include}; from=${from#/}; [ -z "$from" ] || [ "$from" = . ] && from=top
  sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f" | while read -r inc; do
    case $inc in */*) to=${inc%%/*} ;; *) [ -e "$(dirname "$f")/$inc" ] && to=$from || to=top ;; esac
    if [ "$to" != "$from" ]; then echo "$from $to"; fi
  done
done | sort -u)
echo "$edges"
if ! out=$(echo "$edges" | tsort 2>&1 >/dev/null) || [ -n "$out" ]; then
  echo "a cycle between the folders of platform/: $out" >&2
  exit 1
fi
