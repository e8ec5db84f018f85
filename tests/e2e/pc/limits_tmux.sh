#!/usr/bin/env bash
# The host's limits in a real terminal (tmux, 80x25): each program under ulimit -n 31, 10, 8
# and 6 says in one line why it cannot run and never takes the terminal; a soft limit of 10
# alone is raised; at ulimit -n 32 the browser runs and copies; a browser that runs out of
# memory (ulimit -v on a directory of 40000 names) gives the terminal back before it says so.
#   limits_tmux.sh DISTDIR SANITIZED(0|1)
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
dist=$1 sanitized=$2
tmp=$(mktemp -d)
runs=0
sock=$tmp/sock.0
source "$(dirname "$0")/tmux_lib.sh"
trap 'tm kill-server 2>/dev/null || true; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/c/SUB"
echo "a drawing" > "$tmp/c/PLAN.DWG"
# The programs installed on C: (the browser writes TagFile.LST in its own directory).
cp -r "$dist" "$tmp/c/CALVO"

# run LIMIT PROGRAM [DIR]: starts PROGRAM under the limit ("-n 10") on C:=DIR in a new pane,
# which stays when it ends.
run() {
  # Each run has a server of its own: a new one on the old socket may find the old one ending.
  tm kill-server 2>/dev/null || true
  runs=$((runs + 1))
  sock=$tmp/sock.$runs
  tm -f /dev/null new-session -d -x 80 -y 25 \
    "bash -c 'ulimit $1; cd \"${3:-$tmp/c}\"; exec env CALVO_DRIVES=C=\"${3:-$tmp/c}\" TERM=xterm-256color \"$tmp/c/CALVO/$2\"'" \; \
    set -g status off \; set -g remain-on-exit on
}
# wait_for_line TEXT: until the pane or its history shows TEXT on one line, a line the
# terminal wrapped taken whole.
wait_for_line() {
  for _ in $(seq 600); do
    tm capture-pane -pJ -S - | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "the terminal never showed: $1"; tm capture-pane -p; exit 1
}
# ended STATUS: the pane's program ended with STATUS and left the terminal as it found it.
ended() {
  ended_with "$1"
  [ "$(tm display -p '#{alternate_on}')" = 0 ] || { echo "the terminal was not given back"; exit 1; }
}

for n in 31 10 8 6; do
  for program in CALVORIN.EXE CVINSTAL.EXE CVCONFIG.EXE SKIMMO.EXE HXSETUP.EXE; do
    run "-n $n" $program
    wait_for_line "$program: the host lets this program have $n files open at once (ulimit -n); it needs 32"
    ended 4
  done
done

# A soft limit alone is raised as far as the program needs.
run "-S -n 10" CALVORIN.EXE
wait_for "PLAN     DWG"
tm send-keys Escape; sleep 0.5
tm send-keys Escape
ended 0

# Enough descriptors: the browser lists C:\ and copies PLAN.DWG into SUB.
run "-n 32" CALVORIN.EXE
wait_for "PLAN     DWG"
tm send-keys Space; sleep 0.3
tm send-keys M-c; wait_for "Copy or Move files?"
tm send-keys C; sleep 0.5
tm send-keys Down; sleep 0.3
tm send-keys Down; sleep 0.3  # past CALVO to SUB
tm send-keys M-c; wait_for "Different Name(s)?"
tm send-keys N; wait_for "Copy Complete"
tm send-keys Enter; sleep 0.5
tm send-keys Escape; sleep 0.5
tm send-keys Escape
ended 0
[ "$(cat "$tmp/c/SUB/PLAN.DWG")" = "a drawing" ] || { echo "the copy was not made"; exit 1; }

# Out of memory: an address sanitizer cannot run under ulimit -v at all.
if [ "$sanitized" = 0 ]; then
  mkdir "$tmp/big"
  (cd "$tmp/big" && seq -f "drawing number %05g of the site.dwg" 40000 | xargs touch)
  run "-v 4100" CALVORIN.EXE "$tmp/big"
  wait_for_line "Runtime error 203: out of memory: the host gives this program no more (ulimit -v)"
  ended 203
fi
echo "ok"
