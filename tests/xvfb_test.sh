#!/usr/bin/env bash
# Real X input to real windows under a window manager: starts Xvfb on a free display and openbox
# on it, then answers the probe's dialogs only through the X server (xdotool):
#   - the about box, closed once with the Return key, once with a mouse click on OK, and once by
#     destroying its window from outside (xdotool windowclose), which must end Execute;
#   - the password dialog: a click on the disabled OK leaves the focus in the edit, and
#     "pä€ß日本" typed as real key events matches the password;
#   - the password dialog again: Home, Shift+End and typing replace what was typed first;
#   - the text viewer without biSystemMenu: the hints allow no close and Alt+F4 leaves it open;
#     with biSystemMenu Alt+F4 closes it; a click into the middle of a line, then a typed letter,
#     puts the letter there, in the text viewer and in the database memo viewer; a letter typed after a joined emoji lands after it, and a selection
#     across Arabic words on a line with emoji and a tab is pictured;
#   - the password dialog again: Shift+Tab moves the focus to Cancel (a picture shows it) and
#     Return then cancels;
#   - the folder browser over a folder with non-ASCII names: typing "Üb" selects "Überweisungen"
#     (a picture shows it), Return chooses it;
#   - the suite about box, the password, page setup, print, folder, input and message dialogs
#     walked with Tab alone: the focus visits every control that takes it once and comes back;
#     Escape then closes each (the suite about box among them) but the password dialog, which
#     has no Escape.
# Exit 77 (skipped) when Xvfb, xdotool or openbox is missing. Pictures go to $KEL_XVFB_SHOTS
# when set (kept), else to a temporary folder.
set -uo pipefail
probe=$1
data_probe=$2  # the same probe with the database drivers linked in
for tool in Xvfb xdotool openbox; do
  command -v $tool >/dev/null || { echo "$tool is missing"; exit 77; }
done

disp=""
for n in $(seq 91 150); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then disp=$n; break; fi
done
[ -n "$disp" ] || { echo "no free display number"; exit 1; }
Xvfb ":$disp" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
wmpid=""
ppid=""
out=$(mktemp)
work=$(mktemp -d)
shots=${KEL_XVFB_SHOTS:-$work/shots}
mkdir -p "$shots"
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$out" "$work"
}
trap cleanup EXIT
export DISPLAY=":$disp" KEL_SILENT=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb did not start on :$disp"; exit 1; }
HOME=$work openbox --config-file /dev/null >/dev/null 2>&1 &
wmpid=$!
# The window manager runs once it has taken the root window; windows are framed from then on.
if command -v xprop >/dev/null; then
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
else
  sleep 1
fi

fail() { echo "FAIL: $*"; echo "--- probe output:"; cat "$out"; exit 1; }

# Gives each character typed below a key of its own before any program starts. Without that,
# xdotool binds a spare key to a character just before pressing it, and a program may read the
# press before it has learnt the new binding: the character is lost.
bind_keys() {  # bind_keys KEYSYM...
  xkbcomp -w0 "$DISPLAY" "$work/keymap.xkb" >/dev/null 2>&1 || return 0
  python3 - "$work/keymap.xkb" "$@" <<'PY' || return 0
import re, sys
path, syms = sys.argv[1], sys.argv[2:]
text = open(path).read()
start = text.index("xkb_symbols")
end = text.index("\n};", start)
keycodes = text[text.index("xkb_keycodes"):text.index("\n};")]
declared = re.findall(r"^\s*<(I\d+)>\s*=", keycodes, re.M)
used = set(re.findall(r"key <(\w+)>", text[start:end]))
free = [k for k in declared if k not in used]
keys = "".join(f"\n    key <{k}> {{ [ {sym} ] }};" for k, sym in zip(free, syms))
open(path, "w").write(text[:end] + keys + text[end:])
PY
  xkbcomp -w0 "$work/keymap.xkb" "$DISPLAY" >/dev/null 2>&1 || true
}
bind_keys adiaeresis EuroSign ssharp U65E5 U672C Udiaeresis

start() {  # start NAME TITLE ARGS...: runs the probe and waits for its window titled TITLE; sets $wid
  local name=$1 title=$2
  shift 2
  : >"$out"
  "$probe" "$@" >"$out" 2>&1 &
  ppid=$!
  # Polled rather than waited for with --sync: the program's own short-lived windows (the one
  # that measures the frame) may vanish under a search, which then fails.
  wid=""
  for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --pid "$ppid" --name "$title" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$ppid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "$name: the window did not appear"
  sleep 0.3  # let the window manager finish framing and mapping before input arrives
  # Input goes to the window as it is now: one found a moment earlier may since have been
  # replaced (a window's first showing can briefly use another X window on a loaded machine).
  for _ in $(seq 50); do
    local now
    now=$(xdotool search --onlyvisible --pid "$ppid" --name "$title" 2>/dev/null | tail -1)
    [ -n "$now" ] && xdotool getwindowname "$now" >/dev/null 2>&1 && { wid=$now; break; }
    sleep 0.1
  done
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
}

click_and_type() {  # click_and_type Y CLICKS: clicks a quarter across the window at height Y, then types Q
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH / 4)) "$1" click --repeat "$2" --delay 80 1
  sleep 0.3
  xdotool type --delay 120 'Q'
  sleep 0.3
}

finish() {  # finish NAME: waits for the probe to end by itself and checks its exit status
  # Generous: a sanitizer build on a loaded machine may take seconds to tear down and exit.
  for _ in $(seq 300); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$ppid" 2>/dev/null && fail "$1: the window is still open 30 s after the input"
  wait "$ppid"
  local rc=$?
  ppid=""
  [ "$rc" -eq 0 ] || fail "$1: exit status $rc"
}

expect() {  # expect NAME LINE: the probe printed LINE
  grep -qxF -- "$2" "$out" || fail "$1: no line '$2'"
}

about() {  # $1: key, click or windowclose
  start "about box, $1" '^Xvfb probe$' about
  case $1 in
    key) xdotool key Return ;;
    click)
      # OK sits 12 pixels in from the right and bottom edges of the client area, 75 x 25.
      eval "$(xdotool getwindowgeometry --shell "$wid")"
      xdotool mousemove --window "$wid" $((WIDTH - 12 - 37)) $((HEIGHT - 12 - 12)) click 1 ;;
    windowclose) xdotool windowclose "$wid" ;;
  esac
  finish "about box, $1"
  expect "about box, $1" '{"call":"ShellAboutA","hWnd":0,"szApp":"Xvfb probe#Real windows","szOtherStuff":"Closed by a real key press or click.","hIcon":0}'
  expect "about box, $1" "result true"
  echo "ok: about box closed by a real $1"
}
about key
about click
about windowclose

start "password" '^Please enter your password$' password "$shots"
# A click on the disabled OK (client 15,104, 75 x 25) leaves the focus, frame and caret in the edit.
xdotool mousemove --window "$wid" 52 116 click 1
sleep 0.2
LC_ALL=C.UTF-8 xdotool type --delay 120 'pä€ß日本'
sleep 0.3
xdotool key Return
finish "password"
expect "password" "focus password field"
expect "password" "event OnRightPassword"
expect "password" "result true"
echo "ok: a password of non-ASCII characters typed with real keys matches"

# Shift+End selects what was typed, and typing replaces the selection (no 11-character password).
start "shift-end" '^Please enter your password$' password "$shots"
xdotool type --delay 120 'wrong'
sleep 0.2
xdotool key --delay 120 Home shift+End
LC_ALL=C.UTF-8 xdotool type --delay 120 'pä€ß日本'
sleep 0.3
xdotool key Return
finish "shift-end"
expect "shift-end" "event OnRightPassword"
echo "ok: Home, Shift+End and typing replace the text typed before"

# The text viewer without biSystemMenu has no close box: the hints ask for no close, and Alt+F4
# leaves it open (File, Exit closes it); with biSystemMenu, Alt+F4 closes it without OnExit.
start "viewer without close box" '^Xvfb viewer$' viewer none
if command -v xprop >/dev/null; then
  hints=$(xprop -id "$wid" _MOTIF_WM_HINTS | sed 's/.*= //')
  functions=$(echo "$hints" | cut -d, -f2)
  [ $((functions & 0x20)) -eq 0 ] || fail "viewer without close box: the window manager hints allow closing ($hints)"
fi
xdotool key alt+F4
sleep 1
kill -0 "$ppid" 2>/dev/null || fail "viewer without close box: Alt+F4 closed it"
xdotool key alt+f
sleep 0.5
xdotool key x
finish "viewer without close box"
expect "viewer without close box" "event OnExit"
echo "ok: the text viewer without biSystemMenu stays open on Alt+F4, File Exit closes it"
# A click into the middle of a line puts the caret there: the letter typed lands there.
printf 'abcdefghijklmnopqrstuvwxyz' >"$work/line.txt"
start "click in a line" '^Xvfb viewer$' viewer none "$work/line.txt"
click_and_type 40 1
xdotool key alt+f
sleep 0.5
xdotool key x
finish "click in a line"
grep -qE '^text [a-z]{3,24}Q[a-z]{2,23}$' "$out" || fail "click in a line: the letter did not land inside the line ($(grep '^text' "$out"))"
echo "ok: a click into a line and a typed letter land there ($(grep '^text' "$out"))"
# The same in the database memo viewer: the letter lands where the click put the caret, and
# the record is posted with it when the window closes.
printf 'abcdefghijklmnopqrstuvwxyz' >"$work/memo.txt"
probe=$data_probe start "click in a memo line" '^Xvfb memo$' memo "$work/memo.txt" "$work/memo.db"
click_and_type 10 1
xdotool key alt+F4
finish "click in a memo line"
grep -qE '^text [a-z]{3,24}Q[a-z]{2,23}$' "$out" || fail "click in a memo line: the letter did not land inside the line ($(grep '^text' "$out"))"
echo "ok: a click into a memo line and a typed letter land there ($(grep '^text' "$out"))"
# A double-click selects the word under the pointer (with the blank after it): a typed letter
# replaces it.
printf 'abcdefghijklmnopqrstuvwxyz tail' >"$work/words.txt"
start "double-click a word" '^Xvfb viewer$' viewer none "$work/words.txt"
click_and_type 40 2
xdotool key alt+f
sleep 0.5
xdotool key x
finish "double-click a word"
grep -qxF 'text Qtail' "$out" || fail "double-click a word: the word was not replaced ($(grep '^text' "$out"))"
echo "ok: a double-click selects a word and a typed letter replaces it"
# A letter typed after a joined emoji (three code points, one character) lands after it, never
# inside; a selection across two Arabic words of a line with emoji and a tab is pictured.
family=$'\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7'
arabic=$'\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85'
selection=$'\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84'
printf '%s' "ab${family}cd	${arabic} end" >"$work/emoji.txt"
start "typing after an emoji" '^Xvfb viewer$' viewer none "$work/emoji.txt" "$shots" "$selection"
xdotool key --delay 120 ctrl+Home Right Right Right
xdotool type --delay 120 'Q'
xdotool key --delay 120 Right Right Right Right
for _ in $(seq 8); do xdotool key --delay 120 shift+Right; done
for _ in $(seq 50); do [ -s "$shots/viewer.png" ] && break; sleep 0.1; done
[ -s "$shots/viewer.png" ] || fail "typing after an emoji: no picture of the selection ($(cat "$out"))"
xdotool key alt+f
sleep 0.5
xdotool key x
finish "typing after an emoji"
expect "typing after an emoji" "text ab${family}Qcd	${arabic} end"
echo "ok: a letter typed after a joined emoji lands after it (picture $shots/viewer.png)"
start "viewer with close box" '^Xvfb viewer$' viewer system
if command -v xprop >/dev/null; then
  hints=$(xprop -id "$wid" _MOTIF_WM_HINTS | sed 's/.*= //')
  functions=$(echo "$hints" | cut -d, -f2)
  [ $((functions & 0x20)) -ne 0 ] || fail "viewer with close box: the window manager hints forbid closing ($hints)"
fi
xdotool key alt+F4
finish "viewer with close box"
grep -q "event OnExit" "$out" && fail "viewer with close box: Alt+F4 raised OnExit"
expect "viewer with close box" "result true"
echo "ok: Alt+F4 closes the text viewer with biSystemMenu, raising no OnExit"

start "cancel" '^Please enter your password$' password "$shots"
xdotool key shift+Tab
for _ in $(seq 50); do [ -s "$shots/focus-cancel.png" ] && break; sleep 0.1; done
[ -s "$shots/focus-cancel.png" ] || fail "cancel: no picture with the focus on Cancel"
xdotool key Return
finish "cancel"
expect "cancel" "event OnCancel"
expect "cancel" "result false"
echo "ok: Shift+Tab then Return on Cancel cancels (picture $shots/focus-cancel.png)"

root=$work/home
mkdir -p "$root/Alpha" "$root/Überweisungen" "$root/日本" "$root/Zeta"
start "folder" '^Browse for Folder$' folder "$root" "$shots"
LC_ALL=C.UTF-8 xdotool type --delay 120 'Üb'
for _ in $(seq 50); do [ -s "$shots/folder.png" ] && break; sleep 0.1; done
[ -s "$shots/folder.png" ] || fail "folder: no folder starting with Ü was selected"
xdotool key Return
finish "folder"
expect "folder" "path \"$root/Überweisungen\""
expect "folder" "result true"
echo "ok: typing the first letters of a non-ASCII folder name selects it (picture $shots/folder.png)"

# Tab alone, dialog after dialog: the probe says how many stops each has, the keys come from here.
mkdir -p "$work/tabs"
: >"$out"
"$probe" tabs "$work/tabs" >"$out" 2>&1 &
ppid=$!
waitline() {  # waitline PATTERN: until the probe printed a line matching PATTERN
  for _ in $(seq 300); do grep -qE -- "$1" "$out" && return 0; kill -0 "$ppid" 2>/dev/null || break; sleep 0.1; done
  grep -qE -- "$1" "$out"
}
for dialog in suite-about password page-setup print folder input message; do
  waitline "^tabs $dialog [0-9]+$" || fail "tabs: the $dialog dialog did not open"
  stops=$(grep -E "^tabs $dialog " "$out" | awk '{print $3}')
  sleep 0.3
  wid=$(xdotool search --onlyvisible --pid "$ppid" 2>/dev/null | tail -1)
  [ -n "$wid" ] && { xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"; }
  for _ in $(seq "$stops"); do xdotool key --delay 150 Tab; done
  waitline "^walked $dialog " || fail "tabs: $dialog: no result after $stops Tab presses"
  grep -qxF "walked $dialog ok" "$out" || fail "tabs: $dialog: $(grep "^walked $dialog" "$out")"
  [ "$dialog" = password ] || xdotool key Escape
  waitline "^closed $dialog " || fail "tabs: $dialog did not close"
  echo "ok: $dialog walked with Tab alone ($stops stops), then closed"
done
grep -qxF "closed suite-about true" "$out" || fail "tabs: Escape did not answer the suite about box's button"
finish "tabs"
echo "ok: Escape closes the suite about box with its button's result"
