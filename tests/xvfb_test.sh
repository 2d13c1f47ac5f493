#!/usr/bin/env bash
# Real X input to a real window: starts Xvfb on a free display, shows the about box without a
# script, and closes it once with the Return key and once with a mouse click on OK, both
# through the X server (xdotool). Exit 77 (skipped) when Xvfb or xdotool is missing.
set -uo pipefail
probe=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool is missing"; exit 77; }

disp=""
for n in $(seq 91 150); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
done
[ -n "$disp" ] || { echo "no free display number"; exit 1; }
Xvfb ":$disp" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
ppid=""
out=$(mktemp)
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -f "$out"
}
trap cleanup EXIT
export DISPLAY=":$disp" KEL_SILENT=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb did not start on :$disp"; exit 1; }

fail() { echo "FAIL: $*"; echo "--- probe output:"; cat "$out"; exit 1; }

round() {  # $1: key or click
  : >"$out"
  "$probe" >"$out" 2>&1 &
  ppid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Xvfb probe$' 2>/dev/null | head -1)
  [ -n "$wid" ] || fail "$1: the window did not appear"
  sleep 0.2  # let the window finish mapping before input arrives
  if [ "$1" = key ]; then
    xdotool windowfocus --sync "$wid" key Return
  else
    # OK sits 12 pixels in from the right and bottom edges of the client area, 75 x 25.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove --window "$wid" $((WIDTH - 12 - 37)) $((HEIGHT - 12 - 12)) click 1
  fi
  for _ in $(seq 100); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$ppid" 2>/dev/null && fail "$1: the window is still open 10 s after the input"
  wait "$ppid"
  rc=$?
  ppid=""
  [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
  grep -q '^{"call":"ShellAboutA","hWnd":0,"szApp":"Xvfb probe#Real windows","szOtherStuff":"Closed by a real key press or click.","hIcon":0}$' "$out" ||
    fail "$1: the ShellAboutA call is not in the output"
  grep -q '^result true$' "$out" || fail "$1: no 'result true'"
  echo "ok: closed by a real $1"
}
round key
round click
