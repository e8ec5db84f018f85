#!/usr/bin/env bash
# The first steps of a new PC in a real terminal (tmux, 80x25): the boot reaches the C:\>
# prompt, A:\CVINSTAL asks its first questions, Esc ends it, and EXIT gives the terminal back.
#   pc_tmux.sh TOOLS_PC DISTDIR STANDINSDIR
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
launcher=$1 dist=$2 standins=$3
tmp=$(mktemp -d)
sock=$tmp/sock
tm() { LANG=C.UTF-8 tmux -u -S "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$tmp"' EXIT
tm -f /dev/null new-session -d -x 80 -y 25 \
  "env -u CALVO_DRIVES -u CALVO_SCREEN -u COMSPEC TERM=xterm-256color '$launcher' '$dist' '$standins' '$tmp/pc'" \; \
  set -g status off \; set -g remain-on-exit on
# wait_for TEXT: until the pane shows it (30 s at most).
wait_for() {
  for _ in $(seq 600); do
    tm capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "the terminal never showed: $1"; tm capture-pane -p; exit 1
}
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
# Dead and reaped: tmux knows the exit status. A tmux built with utempter can miss the
# SIGCHLD of a pane that ends quickly: the signal is sent to the server again.
for _ in $(seq 600); do
  state=$(tm display -p '#{pane_dead}:#{pane_dead_status}:#{pid}')
  [[ $state == 1:[0-9]* ]] && break
  [[ $state == 1::* ]] && kill -CHLD "${state##*:}" 2>/dev/null
  sleep 0.05
done
[ "$(tm display -p '#{pane_dead}:#{pane_dead_status}')" = "1:0" ] || { echo "the PC did not end with 0"; tm capture-pane -p; exit 1; }
[ "$(tm display -p '#{alternate_on}')" = 0 ] || { echo "the terminal was not given back"; exit 1; }
echo "ok"
