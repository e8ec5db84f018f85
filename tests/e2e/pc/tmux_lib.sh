# What the tests in tmux share (sourced; $sock names the test's own tmux socket).
tm() { LANG=C.UTF-8 tmux -u -S "$sock" "$@"; }
# wait_for TEXT: until the pane shows it (30 s at most).
wait_for() {
  for _ in $(seq 600); do
    tm capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "the terminal never showed: $1"; tm capture-pane -p; exit 1
}
# ended_with STATUS: the pane's program has ended with that exit status, else the test fails.
ended_with() {
  # Dead and reaped: tmux knows the exit status. A tmux built with utempter can miss the
  # SIGCHLD of a pane that ends quickly: the signal is sent to the server again.
  local state
  for _ in $(seq 600); do
    state=$(tm display -p '#{pane_dead}:#{pane_dead_status}:#{pid}')
    [[ $state == 1:[0-9]* ]] && break
    [[ $state == 1::* ]] && kill -CHLD "${state##*:}" 2>/dev/null
    sleep 0.05
  done
  [ "$(tm display -p '#{pane_dead}:#{pane_dead_status}')" = "1:$1" ] ||
    { echo "the program did not end with $1"; tm capture-pane -p; exit 1; }
}
