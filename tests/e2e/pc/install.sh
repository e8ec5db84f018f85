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
# boot NAME COMMAND...: a headless boot that lists A: and ends; its snapshots in $tmp/NAME.
boot() {
  local name=$1 status=0; shift
  mkdir "$tmp/$name"
  printf '%s' '<snap boot>DIR A:<Enter><snap dir>EXIT<Enter>' >"$tmp/keys"
  (cd / && env -u CALVO_DRIVES -u COMSPEC CALVO_SCREEN=headless CALVO_KEYS="$tmp/keys" CALVO_SNAPSHOTS="$tmp/$name" \
    XDG_DATA_HOME="$tmp/data" "$@" >"$tmp/out" 2>&1) || status=$?
  [ $status -eq 0 ] || { cat "$tmp/out"; fail "$name: the launcher ended with $status"; }
}
lists() {  # lists NAME TEXT: A: as DIR listed it in boot NAME shows TEXT
  head -25 "$tmp/$1/dir.snap" | grep -q "$2" || { head -25 "$tmp/$1/dir.snap"; fail "$1: A: does not list $2"; }
}

# A PC made with the build's disk, as ./calvorine pc makes it before the installation; the
# installed launcher then starts it on the installed disk.
boot clone "$prefix/lib/calvorine/pc" "$build/dist" "$build/standins" "$tmp/data/calvorine"
boot installed "$prefix/bin/calvorine" pc
[ -f "$tmp/data/calvorine/settings" ] || fail "no PC made in \$XDG_DATA_HOME/calvorine"
grep -qx "A = dist :ro" "$tmp/data/calvorine/settings" || fail "A: is not the PC's distribution disk"
[ "$(readlink "$tmp/data/calvorine/dist")" = "$prefix/lib/calvorine/dist" ] || fail "A: is not the installed disk"
lists installed '^CVINSTAL EXE'
head -25 "$tmp/installed/boot.snap" | grep -q '^C:\\>' || { head -25 "$tmp/installed/boot.snap"; fail "no C:\\> prompt"; }
# A PC made by an earlier launcher, whose A: line names a build folder moved away since.
mkdir -p "$tmp/oldpc"
printf 'A = %s :ro\nC = C\n' "$tmp/clone/build/dist" >"$tmp/oldpc/settings"
boot old "$prefix/bin/calvorine" pc "$tmp/oldpc"
grep -qx "A = dist :ro" "$tmp/oldpc/settings" || fail "the earlier launcher's A: line stayed"
lists old '^CVINSTAL EXE'
# A: set on purpose stays the user's; a folder that is gone is a drive that is not ready.
mkdir -p "$tmp/ownpc" "$tmp/floppy"
printf 'A = %s :ro\nC = C\n' "$tmp/floppy" >"$tmp/ownpc/settings"
: >"$tmp/floppy/FLOPPY.TXT"
boot own "$prefix/bin/calvorine" pc "$tmp/ownpc"
lists own '^FLOPPY   TXT'
rm -r "$tmp/floppy"
boot gone "$prefix/bin/calvorine" pc "$tmp/ownpc"
lists gone '^Not ready reading drive A'
grep -qx "A = $tmp/floppy :ro" "$tmp/ownpc/settings" || fail "the user's A: line was changed"
"$prefix/bin/calvorine" build >/dev/null 2>&1 && fail "the installed launcher offers to build"
echo "ok"
