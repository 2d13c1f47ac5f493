#!/usr/bin/env bash
# A screen reader's view of every window of the tour on the Qt platform: Xvfb, a session bus with
# the accessibility bus and registry on it, and tests/accessibility_check.py reading the windows
# through AT-SPI. Exit 77 (skipped) when one of those is not installed.
set -uo pipefail
keldialogs=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v Xvfb >/dev/null || { echo "Xvfb is missing"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "the AT-SPI bus launcher is missing"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "pyatspi is missing"; exit 77; }

disp=""
for n in $(seq 151 210); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
done
[ -n "$disp" ] || { echo "no free display number"; exit 1; }
Xvfb ":$disp" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
work=$(mktemp -d)
cleanup() {
  kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$disp"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$disp" ] && break; sleep 0.05; done
# The program's own files (settings, runtime folder) stay in the work folder.
export HOME=$work XDG_RUNTIME_DIR=$work/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
cd "$work" || exit 1
dbus-run-session -- /usr/bin/python3 "$here/accessibility_check.py" "$keldialogs" "$work/shots" \
  "$here/../tour/50-textview-sample.txt"
