#!/usr/bin/env bash
# The text viewer opening a 50 MB text file on the Qt platform, side by side with the text-info
# dialogs of yad and zenity on the same file, under Xvfb. Each run starts the program and waits
# until its window is on screen (polled with xdotool every 5 ms); then, after a second in which
# a program that loads lazily can finish, it is ended, and its peak memory read. Runs
# alternate between the programs; medians are printed.
#   bench/textview_launch.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-11}
app="$build/keldialogs"
[ -x "$app" ] || app="$build/apps/keldialogs/keldialogs"
for t in Xvfb xdotool /usr/bin/time yad zenity; do command -v "$t" >/dev/null || { echo "missing $t"; exit 1; }; done

disp=""
for n in $(seq 151 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
done
Xvfb ":$disp" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
tmp=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
export DISPLAY=":$disp" KEL_SILENT=1 NO_AT_BRIDGE=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# 50 MB of text: lines of varied length, like a log.
awk 'BEGIN { srand(7); while (bytes < 50000000) { n = 20 + int(rand() * 100); s = sprintf("%08d ", NR++);
     while (length(s) < n) s = s "lorem ipsum dolor sit amet "; s = substr(s, 1, n); print s; bytes += n + 1 } }' \
  >"$tmp/file.txt"
title="Bench view"

once() {  # $1 name, $2 file to append "ms kb" to
  local start end wid pid
  start=$(date +%s%N)
  case $1 in
    ours) /usr/bin/time -f %M -o "$tmp/mem" "$app" run TKELTextFileView --platform qt --set "EditorCaption=$title" \
            --set "OpenFilename=$tmp/file.txt" --set OpenFileOnExecute=True >/dev/null 2>&1 & ;;
    yad) /usr/bin/time -f %M -o "$tmp/mem" yad --text-info --filename="$tmp/file.txt" --title="$title" >/dev/null 2>&1 & ;;
    zenity) /usr/bin/time -f %M -o "$tmp/mem" zenity --text-info --filename="$tmp/file.txt" --title="$title" >/dev/null 2>&1 & ;;
  esac
  pid=$!
  wid=""
  for _ in $(seq 12000); do
    wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.005
  done
  end=$(date +%s%N)
  [ -n "$wid" ] || { echo "no window from $1"; kill $pid; exit 1; }
  sleep 1
  pkill -TERM -P $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "$(((end - start) / 1000000)) $(tail -1 "$tmp/mem")" >>"$2"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

for p in ours yad zenity; do once $p /dev/null; done
for _ in $(seq "$runs"); do
  for p in ours yad zenity; do once $p "$tmp/$p"; done
done
printf '%-34s %12s %14s\n' "50 MB file ($runs runs each)" "window ms" "peak RSS KiB"
for p in ours yad zenity; do
  printf '%-34s %12s %14s\n' "$p" "$(cut -d' ' -f1 "$tmp/$p" | median)" "$(cut -d' ' -f2 "$tmp/$p" | median)"
done
