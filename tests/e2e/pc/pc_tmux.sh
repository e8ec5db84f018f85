#!/usr/bin/env bash
# The first steps of a new PC in a real terminal (tmux, 80x25): the boot reaches the C:\>
# prompt, A:\CVINSTAL asks its first questions, Esc ends it, and EXIT gives the terminal back.
#   pc_tmux.sh TOOLS_PC DISTDIR STANDINSDIR
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
launcher=$1 dist=$2 standins=$3
tmp=$(mktemp -d)
sock=$tmp/sock
source "$(dirname "$0")/tmux_lib.sh"
trap 'tm kill-server 2>/dev/null || true; rm -rf "$tmp"' EXIT
tm -f /dev/null new-session -d -x 80 -y 25 \
  "env -u CALVO_DRIVES -u CALVO_SCREEN -u COMSPEC TERM=xterm-256color '$launcher' '$dist' '$standins' '$tmp/pc'" \; \
  set -g status off \; set -g remain-on-exit on
wait_for 'To install Calvorine, type A:\CVINSTAL'
wait_for 'C:\>'
tm send-keys 'A:\CVINSTAL' Enter
wait_for 'Welcome ...'
wait_for 'with the installation:'
tm send-keys Y
wait_for 'Where is the CALVO disk?'
tm send-keys A
wait_for 'CALVO Installation Drive?'
tm send-keys Escape
wait_for 'Calvorine Installation Aborted'
tm send-keys EXIT Enter
ended_with 0
[ "$(tm display -p '#{alternate_on}')" = 0 ] || { echo "the terminal was not given back"; exit 1; }
echo "ok"
