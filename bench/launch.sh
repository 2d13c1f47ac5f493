#!/usr/bin/env bash
# Launch time, peak memory and shared libraries at start of the password dialog and the about
# box shown by the program `keldialogs` on the Qt platform (the shared libraries, as installed),
# side by side with a bare Qt program showing the same windows, under Xvfb; and the about box of
# a program that links the static libraries (tests/xvfb_probe). Each run starts the
# program, waits until its window is on screen (polled with xdotool every 5 ms: `search --sync`
# sleeps half a second between tries, too coarse for this), counts the shared objects mapped
# into it, then closes the window from the keyboard. The CPU time is that of the whole process
# (start, window, close), which waiting for a busy machine's cores does not inflate as it does
# the launch time. The four programs take turns in every
# round; medians are printed.
#   bench/launch.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-21}
app="$build/keldialogs"
bare="$build/bench/bare_qt_window"
probe="$build/tests/xvfb_probe"
for p in "$app" "$bare" "$probe"; do [ -x "$p" ] || { echo "missing $p: build with -DKEL_BENCH=ON"; exit 1; }; done
for t in Xvfb xdotool /usr/bin/time pgrep; do command -v "$t" >/dev/null || { echo "missing $t"; exit 1; }; done

disp=""
for n in $(seq 151 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
done
Xvfb ":$disp" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
tmp=$(mktemp -d)
trap 'kill $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
export DISPLAY=":$disp" KEL_SILENT=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY KEL_PLATFORM
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# $1 file to append "ms kb libraries cpu-ms" to, $2 the window's title, $3 text typed before Return,
# then the program and its arguments.
once() {
  local out=$1 title=$2 typed=$3 start end wid pid child libs kb cpu
  shift 3
  start=$(date +%s%N)
  # bash's `time` gives the CPU time in milliseconds (GNU time's own is in hundredths).
  { TIMEFORMAT='%3U %3S'; time /usr/bin/time -f %M -o "$tmp/mem" "$@" >/dev/null 2>&1; } 2>"$tmp/cpu" &
  pid=$!
  wid=""
  for _ in $(seq 2000); do
    wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.005
  done
  end=$(date +%s%N)
  child=$(pgrep -P "$(pgrep -P $pid | head -1)" | head -1)
  [ -n "$wid" ] || { echo "no window from $*"; kill "$child"; exit 1; }
  libs=$(grep -o '/[^ ]*\.so[.0-9]*$' "/proc/$child/maps" | sort -u | wc -l)
  sleep 0.1
  [ -z "$typed" ] || xdotool windowfocus --sync "$wid" type "$typed"
  xdotool windowfocus --sync "$wid" key Return
  # A window that missed the key is ended, so that one bad run cannot stall the rest.
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill "$child" 2>/dev/null && echo "note: $* did not close on Return" >&2
  wait $pid || true
  kb=$(tail -n 1 "$tmp/mem")
  cpu=$(awk '{print int(($1 + $2) * 1000 + 0.5)}' "$tmp/cpu")
  echo "$(((end - start) / 1000000)) $kb $libs $cpu" >>"$out"
}

ours_about() {
  once "$1" "Xvfb probe" "" "$app" run TKELShellAbout --platform qt --set "TitleLine=Xvfb probe" \
    --set "FirstLine=Real windows" --set "InfoLine=Closed by a real key press or click."
}
bare_about() { once "$1" "Xvfb probe" "" "$bare"; }
static_about() { once "$1" "Xvfb probe" "" "$probe" about; }
ours_password() {
  once "$1" "Please enter your password" "x" "$app" run TKELPasswordDlg --platform qt --set Password=x
}
bare_password() { once "$1" "Please enter your password" "" "$bare" password; }
programs=(ours_password bare_password ours_about bare_about static_about)

for p in "${programs[@]}"; do "$p" /dev/null; done  # warm the caches
for _ in $(seq "$runs"); do
  for p in "${programs[@]}"; do "$p" "$tmp/$p"; done
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
column() { cut -d' ' -f"$2" "$tmp/$1" | median; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
row() { printf '%-34s %10s %14s %10s %8s\n' "$@"; }
row "program ($runs runs each, interleaved)" "launch ms" "peak RSS KiB" "libraries" "cpu ms"
for p in "${programs[@]}"; do
  case $p in
    ours_password) name="password dialog, keldialogs" ;;
    bare_password) name="password window, bare Qt" ;;
    ours_about) name="about box, keldialogs" ;;
    bare_about) name="about box, bare Qt" ;;
    static_about) name="about box, static libraries" ;;
  esac
  row "$name" "$(column $p 1)" "$(column $p 2)" "$(column $p 3)" "$(column $p 4)"
done
ratios() {  # $1 label, $2 ours, $3 bare
  row "$1" "$(ratio "$(column $2 1)" "$(column $3 1)")" "$(ratio "$(column $2 2)" "$(column $3 2)")" \
    "$(ratio "$(column $2 3)" "$(column $3 3)")" "$(ratio "$(column $2 4)" "$(column $3 4)")"
}
ratios "ratio, password" ours_password bare_password
ratios "ratio, about" ours_about bare_about
ratios "ratio, about, static libraries" static_about bare_about
