#!/usr/bin/env bash
# Launch time and peak memory of the about box through our library on the Qt platform, side by
# side with a bare Qt program showing the same window, under Xvfb. Each run starts the program,
# waits until its window is on screen (polled with xdotool every 5 ms: `search --sync` sleeps
# half a second between tries, too coarse for this), then closes it with Return. Runs alternate
# between the two programs; medians are printed.
#   bench/launch.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
ours="$build/tests/xvfb_probe"
bare="$build/bench/bare_qt_window"
for p in "$ours" "$bare"; do [ -x "$p" ] || { echo "missing $p: build with -DKEL_BENCH=ON"; exit 1; }; done
for t in Xvfb xdotool /usr/bin/time; do command -v "$t" >/dev/null || { echo "missing $t"; exit 1; }; done

disp=""
for n in $(seq 151 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
done
Xvfb ":$disp" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
tmp=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
export DISPLAY=":$disp" KEL_SILENT=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

once() {  # $1 program, $2 file to append "ms kb" to
  local start end wid pid
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$tmp/mem" "$1" >/dev/null 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 2000); do
    wid=$(xdotool search --onlyvisible --name '^Xvfb probe$' 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.005
  done
  end=$(date +%s%N)
  [ -n "$wid" ] || { echo "no window from $1"; kill $pid; exit 1; }
  sleep 0.1
  xdotool windowfocus --sync "$wid" key Return
  # A window that missed the key is ended, so that one bad run cannot stall the rest.
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null && echo "note: $1 did not close on Return" >&2
  wait $pid || true
  echo "$(((end - start) / 1000000)) $(cat "$tmp/mem")" >>"$2"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

once "$ours" /dev/null
once "$bare" /dev/null
for _ in $(seq "$runs"); do
  once "$ours" "$tmp/ours"
  once "$bare" "$tmp/bare"
done
ot=$(cut -d' ' -f1 "$tmp/ours" | median); om=$(cut -d' ' -f2 "$tmp/ours" | median)
bt=$(cut -d' ' -f1 "$tmp/bare" | median); bm=$(cut -d' ' -f2 "$tmp/bare" | median)
printf '%-28s %12s %14s\n' "program ($runs runs each)" "launch ms" "peak RSS KiB"
printf '%-28s %12s %14s\n' "about box, our library" "$ot" "$om"
printf '%-28s %12s %14s\n' "bare Qt program" "$bt" "$bm"
printf '%-28s %12s %14s\n' "ratio" "$(awk "BEGIN{printf \"%.2f\", $ot/$bt}")" "$(awk "BEGIN{printf \"%.2f\", $om/$bm}")"
