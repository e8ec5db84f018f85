#!/usr/bin/env bash
# cmake --install into a temporary prefix: the launcher, the distribution disk, the stand-ins
# and calvorine(1) land there, and the installed launcher, run from elsewhere with the build
# tree out of reach, boots a PC whose A: is the installed disk.
#   install.sh BUILDDIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "$*"; exit 1; }
for f in bin/calvorine lib/calvorine/pc lib/calvorine/dist/CALVORIN.EXE lib/calvorine/dist/CVINSTAL.EXE \
         lib/calvorine/dist/CALVO.FIL lib/calvorine/dist/CALVOHLP.TXT lib/calvorine/standins/COMMAND.COM \
         lib/calvorine/standins/ACAD.EXE share/man/man1/calvorine.1; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/calvorine" ] || fail "the launcher is not executable"
# The programs are installed stripped; the build keeps its symbols for the tests.
for f in "$prefix"/lib/calvorine/dist/*.EXE "$prefix"/lib/calvorine/standins/*; do
  LC_ALL=C readelf -S "$f" | grep -q '\.symtab' && fail "installed with its symbols: $f"
done
LC_ALL=C readelf -S "$build/dist/CALVORIN.EXE" | grep -q '\.symtab' || fail "the build's programs lost their symbols"
# The manual page points to nothing that an installation lacks.
grep -nE 'README|docs/|\.md\b' "$prefix/share/man/man1/calvorine.1" && fail "calvorine(1) points to files not installed"
# The manual page is a well-formed roff page that names the settings file.
if command -v groff >/dev/null; then
  out=$(groff -man -Tutf8 -ww "$prefix/share/man/man1/calvorine.1" 2>&1 >/dev/null) || fail "groff: $out"
  [ -z "$out" ] || fail "groff warns: $out"
fi
grep -q '^\.SH SETTINGS FILE' "$prefix/share/man/man1/calvorine.1" || fail "calvorine(1) has no SETTINGS FILE section"

# Copied elsewhere, so that nothing can reach back into the build tree.
mv "$prefix" "$tmp/moved"
prefix=$tmp/moved
mkdir "$tmp/snaps"
printf '%s' '<snap boot>DIR A:<Enter><snap dir>EXIT<Enter>' >"$tmp/keys"
cd /
status=0
env -u CALVO_DRIVES -u COMSPEC CALVO_SCREEN=headless CALVO_KEYS="$tmp/keys" CALVO_SNAPSHOTS="$tmp/snaps" \
  XDG_DATA_HOME="$tmp/data" "$prefix/bin/calvorine" pc >"$tmp/out" 2>&1 || status=$?
[ $status -eq 0 ] || { cat "$tmp/out"; fail "the installed launcher ended with $status"; }
[ -f "$tmp/data/calvorine/settings" ] || fail "no PC made in \$XDG_DATA_HOME/calvorine"
grep -qx "A = $prefix/lib/calvorine/dist :ro" "$tmp/data/calvorine/settings" || fail "A: is not the installed disk"
head -25 "$tmp/snaps/dir.snap" | grep -q '^CVINSTAL EXE' || { head -25 "$tmp/snaps/dir.snap"; fail "A: does not list the installer"; }
head -25 "$tmp/snaps/boot.snap" | grep -q '^C:\\>' || { head -25 "$tmp/snaps/boot.snap"; fail "no C:\\> prompt"; }
"$prefix/bin/calvorine" build >/dev/null 2>&1 && fail "the installed launcher offers to build"
echo "ok"
