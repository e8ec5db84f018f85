#!/usr/bin/env bash
# The way the README describes from a fresh PC to a drawing open in the host's own editor, in
# a real terminal (tmux, 80x25): the PC is made and the suite installed, a drawing folder is
# mapped as D: and an editor set; then CALVO, the drawing named with Alt-N, Enter in the exit
# window; CV.BAT's Acad line runs the editor on the drawing's host file, and when it ends,
# CV.BAT's CALVO line brings the browser back.
#   hosteditor_tmux.sh TOOLS_PC DISTDIR STANDINSDIR terminal|librecad
# terminal: a terminal program as the editor gets the terminal, and the PC's screen is drawn
#           again after it.
# librecad: LibreCAD on an X display of its own (Xvfb) opens the DXF in its window, which
#           the test finds by its title and closes with Ctrl+Q.
set -euo pipefail
launcher=$1 dist=$2 standins=$3 kind=$4
skip() { echo "$1 is not installed: skipped"; exit 77; }
command -v tmux >/dev/null || skip tmux
if [ "$kind" = librecad ]; then
  for p in Xvfb xdotool librecad; do command -v "$p" >/dev/null || skip "$p"; done
fi
tmp=$(mktemp -d)
sock=$tmp/sock
source "$(dirname "$0")/tmux_lib.sh"
xvfb=
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A fresh PC with the suite installed, as the README's first steps leave it (run headless).
keys=
for k in 'A:\CVINSTAL<Enter>' Y A '<Enter>' '<Enter>' '<Enter>' Y Y Y '<Enter>' Y Y Y 'EXIT<Enter>'; do
  keys+="$k<idle>"
done
printf '%s' "$keys" >"$tmp/keys"
mkdir "$tmp/snaps"
env -u CALVO_DRIVES -u COMSPEC -u CALVO_EDITOR CALVO_SCREEN=headless CALVO_KEYS="$tmp/keys" \
  CALVO_SNAPSHOTS="$tmp/snaps" "$launcher" "$dist" "$standins" "$tmp/pc" >"$tmp/install.log" 2>&1 ||
  { echo "the installation failed"; cat "$tmp/install.log"; exit 1; }
[ -e "$tmp/pc/C/CALVO/CALVORIN.EXE" ] || { echo "the suite was not installed"; exit 1; }

# The user's drawing, a DXF with a long name (a few lines and a circle), as D:.
mkdir "$tmp/drawings"
drawing="Ground floor plan.dxf"
{
  printf '0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n'
  printf '0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n'
  printf '0\nSECTION\n2\nENTITIES\n'
  for l in "0 0 100 0" "100 0 100 60" "100 60 0 60" "0 60 0 0"; do
    set -- $l
    printf '0\nLINE\n8\n0\n10\n%s\n20\n%s\n11\n%s\n21\n%s\n' "$@"
  done
  printf '0\nCIRCLE\n8\n0\n10\n50\n20\n30\n40\n15\n0\nENDSEC\n0\nEOF\n'
} >"$tmp/drawings/$drawing"
echo "D = $tmp/drawings" >>"$tmp/pc/settings"

env=(env -u CALVO_DRIVES -u CALVO_SCREEN -u COMSPEC -u CALVO_EDITOR -u DISPLAY -u WAYLAND_DISPLAY
     HOME="$tmp/home" TERM=xterm-256color)
if [ "$kind" = librecad ]; then
  # LibreCAD's first start shows a welcome dialog unless its configuration says otherwise.
  mkdir -p "$tmp/home/.config/LibreCAD"
  printf '[Startup]\nFirstLoad=0\n' >"$tmp/home/.config/LibreCAD/LibreCAD.conf"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
  export DISPLAY=:$(cat "$tmp/display")
  env+=(DISPLAY="$DISPLAY")
  echo "editor = librecad" >>"$tmp/pc/settings"
else
  # A terminal editor: shows what it got and waits for a line.
  printf '#!/bin/sh\nprintf "TERMCAD [%%s]\\n" "$@"\nread answer\nexit 0\n' >"$tmp/termcad"
  chmod +x "$tmp/termcad"
  echo "editor = $tmp/termcad" >>"$tmp/pc/settings"
fi

tm -f /dev/null new-session -d -x 80 -y 25 "$(printf '%q ' "${env[@]}" "$launcher" "$dist" "$standins" "$tmp/pc")" \; \
  set -g status off \; set -g remain-on-exit on
wait_for 'C:\>'
tm send-keys CALVO Enter
wait_for 'Directories'
tm send-keys M-d
wait_for 'Drive'
tm send-keys D
wait_for 'GROUND~1 DXF'
# The file pane chooses DWG files; Alt-N names the drawing, as the pane shows it.
tm send-keys M-n
wait_for 'New Drawing File Name:'
tm send-keys GROUND~1 Enter
wait_for 'to Load AutoCAD'
tm send-keys Enter

if [ "$kind" = librecad ]; then
  wait_for 'librecad has D:\GROUND~1.DXF open in a window of its own.'
  wait_for 'The PC waits until it ends.'
  title="LibreCAD - [$drawing]"
  window=$(timeout 60 xdotool search --sync --name "^LibreCAD - \[$drawing\]\$" | head -1) ||
    { echo "no window titled $title"; xdotool search --name LibreCAD getwindowname %@ || true; exit 1; }
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+q
else
  wait_for "TERMCAD [$tmp/drawings/$drawing]"
  tm send-keys Enter
fi
# The browser again, drawn whole: nothing of what the editor showed is left.
wait_for 'Calvorine 1.0 Drawing Browser'
wait_for 'Directories'
if tm capture-pane -p | grep -qE 'TERMCAD|waits until'; then
  echo "the browser's screen was not drawn whole again"; tm capture-pane -p; exit 1
fi
tm send-keys Escape
wait_for 'Exit Calvorine'
tm send-keys Escape
wait_for 'C:\>'
tm send-keys EXIT Enter
ended_with 0
echo "ok"
