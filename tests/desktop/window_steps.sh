# SPDX-License-Identifier: GPL-3.0-or-later
# Steps the window tests' drivers share; sourced by a driver running under
# xvfb-run in the folder where the player writes QVXEXEC.LOG.

# until_true SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails once SECONDS have passed. A busy machine is slow: give it time.
until_true() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# press_until SECONDS WINDOW KEY COMMAND...: presses KEY in WINDOW, again
# each second, until COMMAND succeeds; for a key whose effect shows, which a
# window that has just opened may not take yet. Fails after SECONDS.
press_until() {
  local end=$((SECONDS + $1)) win=$2 key=$3
  shift 3
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    xdotool key --window "$win" "$key" 2>/dev/null
    until_true 1 "$@" && return 0
  done
}

# gone PID: whether the process has ended.
gone() { ! kill -0 "$1" 2>/dev/null; }

# waitshot NAME: waits (up to 30 s) for the debug log to show shot NAME taken.
waitshot() {
  until_true 30 grep -aq "Shot = $1" QVXEXEC.LOG 2>/dev/null || true
  sleep 0.5
}

# quit_player PID WINDOW: Ctrl+Esc, then waits up to 20 s for the player to
# end before killing it.
quit_player() {
  xdotool key --window "$2" ctrl+Escape
  until_true 20 gone "$1" || true
  kill "$1" 2>/dev/null || true
  wait "$1" || true
}
