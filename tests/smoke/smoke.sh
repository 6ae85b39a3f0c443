#!/usr/bin/env bash
# The real program under Xvfb: starts on a fresh data folder, shows the title screen (a screenshot
# is saved under the build folder), and ends with exit code 0 when its window is closed.
# Usage: smoke.sh PROGRAM BUILD_DIR
set -euo pipefail
program=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
shots="$build/screenshots"
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Each step waits on its condition until a deadline (seconds since the script started).
deadline_for() { echo $((SECONDS + $1)); }

# The server picks a free display itself and writes its number: other X servers (other builds'
# smoke tests) may be starting at the same moment.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$(deadline_for 30)
until [ -s "$work/display" ] && grep -q '^[0-9]' "$work/display"; do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  [ "$SECONDS" -lt "$deadline" ] || { echo "smoke: Xvfb gave no display number"; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
deadline=$(deadline_for 30)
until xdotool getdisplaygeometry >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "smoke: display $DISPLAY does not answer"; exit 1; }
  sleep 0.1
done

# A fresh data folder through the platform's XDG convention; no sound device is needed.
XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$program" >"$work/program.log" 2>&1 &
app_pid=$!
log="$work/data/Tamberlino Studio/startup.log"

find_windows() { xdotool search --onlyvisible --name "^Tamberlino Studio$" 2>/dev/null || true; }

# The program may replace its first window while it creates its renderer, so the window is only
# final once the main loop runs; it is looked up after that.
window=""
deadline=$(deadline_for 60)
while :; do
  kill -0 "$app_pid" 2>/dev/null || { echo "smoke: the program ended early"; cat "$work/program.log"; exit 1; }
  if grep -qx "startup: entering main loop" "$log" 2>/dev/null; then
    window=$(find_windows)
    [ -n "$window" ] && break
  fi
  [ "$SECONDS" -lt "$deadline" ] || { echo "smoke: no window appeared"; cat "$work/program.log"; exit 1; }
  sleep 0.1
done

sleep 1.5  # past the title's fade-in
import -display "$DISPLAY" -window root "$shots/smoke-title.png"
echo "smoke: screenshot $shots/smoke-title.png"

# Closing: the window is looked up again right before the request; if it is gone by then
# (BadWindow), it is looked up and asked again.
sent=""
deadline=$(deadline_for 20)
while [ "$SECONDS" -lt "$deadline" ]; do
  window=$(find_windows)
  if [ -n "$window" ]; then
    set +e
    # shellcheck disable=SC2086  # one argument per window id
    /usr/bin/python3 "$here/close_window.py" $window
    rc=$?
    set -e
    if [ "$rc" -eq 0 ]; then sent=yes; break; fi
    [ "$rc" -eq 2 ] || { echo "smoke: the close request could not be sent"; exit 1; }
  fi
  kill -0 "$app_pid" 2>/dev/null || { echo "smoke: the program ended before it was closed"; cat "$work/program.log"; exit 1; }
  sleep 0.1
done
[ -n "$sent" ] || { echo "smoke: no window could be asked to close"; cat "$work/program.log"; exit 1; }

status=""
deadline=$(deadline_for 30)
while [ "$SECONDS" -lt "$deadline" ]; do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    set +e
    wait "$app_pid"
    status=$?
    set -e
    app_pid=""
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || { echo "smoke: the program did not end after its window was closed"; exit 1; }
cat "$log"
[ "$status" -eq 0 ] || { echo "smoke: exit code $status"; exit 1; }
grep -qx "startup: main loop ended" "$log" || { echo "smoke: the main loop did not end normally"; exit 1; }
echo "smoke: passed"
