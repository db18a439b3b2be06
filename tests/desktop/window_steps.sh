# SPDX-License-Identifier: GPL-3.0-or-later
# Steps the window tests' drivers share; sourced by a driver running under
# xvfb-run in the folder where the player writes QVXEXEC.LOG.

# waitshot NAME: waits (up to 20 s) for the debug log to show shot NAME taken.
waitshot() {
  for _ in $(seq 1 200); do grep -aq "Shot = $1" QVXEXEC.LOG 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
}

# quit_player PID WINDOW: Ctrl+Esc, then waits up to 5 s for the player to end
# before killing it.
quit_player() {
  xdotool key --window "$2" ctrl+Escape
  for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill "$1" 2>/dev/null || true
  wait "$1" || true
}
