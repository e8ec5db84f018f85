#!/usr/bin/env bash
# The distribution disk holds the five programs and the support files of dist/, nothing else:
# in this build, and in a tree configured with another generator (Unix Makefiles), whose
# bookkeeping (CMakeFiles/, Makefile, cmake_install.cmake) would land beside the files.
#   dist_layout.sh SOURCEDIR DISTDIR
set -euo pipefail
src=$1 dist=$2
support=$(cd "$src/dist" && ls | grep -vx CMakeLists.txt)
expected=$(printf '%s\n' CALVORIN.EXE CVCONFIG.EXE CVINSTAL.EXE HXSETUP.EXE SKIMMO.EXE $support | LC_ALL=C sort)
actual=$(cd "$dist" && ls -A | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "build/dist holds:"; echo "$actual"; echo "expected:"; echo "$expected"; exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$src" -B "$tmp" -G "Unix Makefiles" -DBUILD_TESTING=OFF >/dev/null
actual=$(cd "$tmp/dist" && ls -A | LC_ALL=C sort)
if [ "$actual" != "$(printf '%s\n' $support | LC_ALL=C sort)" ]; then
  echo "with Unix Makefiles, dist holds:"; echo "$actual"; exit 1
fi
echo "ok"
