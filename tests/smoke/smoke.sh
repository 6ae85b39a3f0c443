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

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "smoke: no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 150); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A fresh data folder through the platform's XDG convention; no sound device is needed.
XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$program" >"$work/program.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name "^Tamberlino Studio$" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "smoke: the program ended early"; cat "$work/program.log"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "smoke: no window appeared"; cat "$work/program.log"; exit 1; }

sleep 1.5  # past the title's fade-in
import -display "$display" -window root "$shots/smoke-title.png"
echo "smoke: screenshot $shots/smoke-title.png"

/usr/bin/python3 "$here/close_window.py" "$window"
status=""
for _ in $(seq 1 300); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    set +e
    wait "$app_pid"
    status=$?
    set -e
    break
  fi
  sleep 0.1
done
app_pid=""
[ -n "$status" ] || { echo "smoke: the program did not end after its window was closed"; exit 1; }
log="$work/data/Tamberlino Studio/startup.log"
cat "$log"
[ "$status" -eq 0 ] || { echo "smoke: exit code $status"; exit 1; }
grep -qx "startup: main loop ended" "$log" || { echo "smoke: the main loop did not end normally"; exit 1; }
echo "smoke: passed"
