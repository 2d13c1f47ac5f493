#!/usr/bin/env bash
# Checks the command-line runner from outside: its output lines and exit statuses.
set -u
app=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # check NAME EXPECTED_STATUS EXPECTED_OUTPUT_FILE -- command...
  local name=$1 want_status=$2 want=$3
  shift 4
  "$@" >"$tmp/out" 2>"$tmp/err"
  local status=$?
  if [ "$status" != "$want_status" ]; then
    echo "FAIL $name: exit status $status, expected $want_status"; cat "$tmp/err"; failures=$((failures + 1)); return
  fi
  if [ -n "$want" ] && ! diff -u "$want" "$tmp/out"; then
    echo "FAIL $name: output differs"; failures=$((failures + 1)); return
  fi
  echo "ok   $name"
}
export KEL_PLATFORM=headless

printf 'close\n' >"$tmp/close.script"
cat >"$tmp/about.want" <<'OUT'
{"call":"MessageBeep","uType":48}
{"call":"ShellAboutA","hWnd":0,"szApp":"T#F","szOtherStuff":"I","hIcon":0}
{"result":true,"properties":{"Name":"","Tag":0,"About":"","Sound":"bExclamation","TitleLine":"T","InfoLine":"I","FirstLine":"F"}}
OUT
check "shell about box, closed by its close box" 0 "$tmp/about.want" -- \
  "$app" run TKELShellAbout --set TitleLine=T --set FirstLine=F --set InfoLine=I --set Sound=bExclamation \
  --script "$tmp/close.script"

printf 'click OK\n' | check "script from standard input" 0 "" -- "$app" run TKELShellAbout --script -

check "unknown class" 2 "" -- "$app" run TNoSuchDialog
check "unknown property" 2 "" -- "$app" run TKELShellAbout --set NoSuchProp=1 --script "$tmp/close.script"
check "bad enumeration value" 2 "" -- "$app" run TKELShellAbout --set Sound=bLoud --script "$tmp/close.script"
printf 'frobnicate\n' >"$tmp/bad.script"
check "bad script" 2 "" -- "$app" run TKELShellAbout --script "$tmp/bad.script"
check "no script on a headless machine" 2 "" -- "$app" run TKELShellAbout
printf 'close\nclick OK\n' >"$tmp/long.script"
check "steps left over" 2 "" -- "$app" run TKELShellAbout --script "$tmp/long.script"
printf 'click Nothing\n' >"$tmp/wrong.script"
check "a control that is not there" 2 "" -- "$app" run TKELShellAbout --script "$tmp/wrong.script"
grep -q "Nothing" "$tmp/err" && grep -q "OK (TButton" "$tmp/err" || { echo "FAIL: message does not name the window's controls"; failures=$((failures + 1)); }

"$app" list >"$tmp/list" && grep -qx TKELShellAbout "$tmp/list" && echo "ok   list" || { echo "FAIL list"; failures=$((failures + 1)); }

"$app" save TKELShellAbout --set Name=About1 --set TitleLine=Saved --set Sound=bQuestion >"$tmp/saved.form" || failures=$((failures + 1))
grep -q "TitleLine = 'Saved'" "$tmp/saved.form" && grep -q "Sound = bQuestion" "$tmp/saved.form" && ! grep -q "About =" "$tmp/saved.form" && grep -q "^object About1: TKELShellAbout" "$tmp/saved.form" &&
  echo "ok   save" || { echo "FAIL save"; cat "$tmp/saved.form"; failures=$((failures + 1)); }
check "run from a form file" 0 "" -- "$app" run --form "$tmp/saved.form" --component About1 --script "$tmp/close.script"
grep -q '"TitleLine":"Saved"' "$tmp/out" || { echo "FAIL: form file properties not applied"; failures=$((failures + 1)); }

printf 'type "wrong"\nkey Enter\ntype "abc"\nkey Enter\n' >"$tmp/password.script"
cat >"$tmp/password.want" <<'OUT'
{"event":"OnOk"}
{"event":"OnWrongPassword"}
{"event":"OnRetry","RetriesLeft":2}
{"event":"OnOk"}
{"event":"OnRightPassword"}
OUT
"$app" run TKELPasswordDlg --set Password=abc --script "$tmp/password.script" >"$tmp/out" 2>"$tmp/err"
status=$?
if [ "$status" = 0 ] && head -5 "$tmp/out" | diff -u "$tmp/password.want" - && tail -1 "$tmp/out" | grep -q '^{"result":true,'; then
  echo "ok   password dialog: a wrong attempt, then the right one"
else
  echo "FAIL password dialog (exit $status)"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
fi

# What is typed into a password edit never shows, not even when the script fails.
printf 'type "hunter2"\n' >"$tmp/secret.script"
"$app" run TKELPasswordDlg --set Password=abc --script "$tmp/secret.script" >"$tmp/out" 2>"$tmp/err"
if [ $? = 2 ] && ! grep -q hunter2 "$tmp/out" "$tmp/err"; then
  echo "ok   typed password kept out of the output"
else
  echo "FAIL typed password shows"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
fi

# Text is UTF-8: valid text comes out as it is, bytes that are not UTF-8 as \udcXX escapes; a
# strict JSON parser reads every line, and the surrogate escapes give back the very bytes.
title=$'h\xc3\xa9llo \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac "q" \\ \t'
first=$'caf\xe9 \x80 \xe2\x82 \xed\xa0\x80 \xf0\x9f\x98\x80'
check "UTF-8 and other bytes in the output" 0 "" -- \
  "$app" run TKELShellAbout --set "TitleLine=$title" --set "FirstLine=$first" --script "$tmp/close.script"
grep -q $'"TitleLine":"h\xc3\xa9llo \xe2\x82\xac' "$tmp/out" || { echo "FAIL: UTF-8 not written as it is"; failures=$((failures + 1)); }
if python3 - "$tmp/out" "$title" "$first" <<'PY'
import json, os, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
props = json.loads(lines[-1])["properties"]
for line in lines: json.loads(line)  # every line is strict JSON
want = [os.fsencode(a) for a in sys.argv[2:4]]
got = [props[k].encode("utf-8", "surrogateescape") for k in ("TitleLine", "FirstLine")]
sys.exit(0 if got == want else 1)
PY
then echo "ok   JSON strings read back to the same bytes"; else echo "FAIL: JSON strings do not read back"; cat "$tmp/out"; failures=$((failures + 1)); fi
# Folders and bad escapes are refused with a message, never read as empty or cut short.
mkdir "$tmp/folder"
check "a folder as the script" 2 "" -- "$app" run TKELShellAbout --script "$tmp/folder"
grep -q "cannot read $tmp/folder: it is a folder" "$tmp/err" || { echo "FAIL: script folder message"; cat "$tmp/err"; failures=$((failures + 1)); }
check "a folder as the form file" 2 "" -- "$app" run --form "$tmp/folder" --component X --script "$tmp/close.script"
grep -q "cannot read $tmp/folder: it is a folder" "$tmp/err" || { echo "FAIL: form folder message"; cat "$tmp/err"; failures=$((failures + 1)); }
printf 'type "\\xZZ"\n' >"$tmp/escape.script"
check "a bad escape in a script" 2 "" -- "$app" run TKELPasswordDlg --script "$tmp/escape.script"
grep -q 'script line 1, column 7: \\x needs two hex digits' "$tmp/err" || { echo "FAIL: escape message"; cat "$tmp/err"; failures=$((failures + 1)); }

# Secret properties print masked in every line, also after failed attempts, unless asked for.
printf 'type "wrong"\nkey Enter\ntype "nope"\nkey Enter\ntype "bad"\nkey Enter\n' >"$tmp/fail.script"
"$app" run TKELPasswordDlg --set Password=s3cret --script "$tmp/fail.script" >"$tmp/out" 2>"$tmp/err"
if [ $? = 1 ] && ! grep -q 's3cret' "$tmp/out" "$tmp/err" && grep -q '"Password":"(secret)"' "$tmp/out" &&
   grep -q '"Scramble":"(secret)"' "$tmp/out"; then
  echo "ok   password and scramble masked after failed attempts"
else
  echo "FAIL secrets show"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
fi
"$app" run TKELPasswordDlg --set Password=s3cret --script "$tmp/fail.script" --show-secrets >"$tmp/out" 2>"$tmp/err"
grep -q '"Password":"s3cret"' "$tmp/out" && echo "ok   --show-secrets" || { echo "FAIL --show-secrets"; cat "$tmp/out"; failures=$((failures + 1)); }
printf 'answer input "x"\n' >"$tmp/code.script"
"$app" run TKELQueryAccess --set AccessCode=Sesame --script "$tmp/code.script" >"$tmp/out" 2>"$tmp/err"
! grep -q Sesame "$tmp/out" "$tmp/err" && echo "ok   access code masked" || { echo "FAIL access code shows"; cat "$tmp/out"; failures=$((failures + 1)); }

# The folder browser's recorded calls carry its own address: shown as a symbolic id.
printf 'click OK\n' >"$tmp/ok.script"
"$app" run TKELFolderBrowser --script "$tmp/ok.script" >"$tmp/out" 2>"$tmp/err"
if grep -q '"lParam":"ptr:1"' "$tmp/out" && grep -q '"dwNewLong":"ptr:1"' "$tmp/out" && ! grep -Eq ':[0-9]{6,}[,}]' "$tmp/out"; then
  echo "ok   pointers as symbolic ids"
else
  echo "FAIL raw addresses"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
fi

# The text viewer: a message box, a file dialog and the window's caption, each one line; an
# exception that leaves Execute is one line too, with exit status 3.
printf 'one\r\ntwo' >"$tmp/notes.txt"
cat >"$tmp/view.script" <<'SCRIPT'
answer message OK
expect window Caption "notes"
menu "&File" "&Open"
answer open "NOTES_FILE"
expect window Caption "NOTES_CAPS"
expect Editor Text "one\r\ntwo"
menu "&File" "E&xit"
SCRIPT
sed -i "s|NOTES_FILE|$tmp/notes.txt|; s|NOTES_CAPS|$(echo "$tmp/notes.txt" | tr a-z A-Z)|" "$tmp/view.script"
cat >"$tmp/view.want" <<OUT
{"event":"OnExecute"}
{"message":"Please specify a File to open","type":"mtCustom","button":"OK"}
{"dialog":"open","Title":"Open File","Filter":"All Files|*.*","Options":["ofHideReadOnly"],"FileName":"","answer":"$tmp/notes.txt"}
{"event":"OnOpenFile"}
{"event":"OnExit"}
OUT
"$app" run TKELTextFileView --set EditorCaption=notes --set OpenFileOnExecute=True --script "$tmp/view.script" \
  >"$tmp/out" 2>"$tmp/err"
status=$?
if [ $status = 0 ] && diff -u "$tmp/view.want" <(grep -v '"result"' "$tmp/out"); then
  echo "ok   text viewer: message box, open dialog and caption"
else
  echo "FAIL text viewer (exit $status)"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
fi
# Open a.txt, then Save twice: each save dialog proposes the real name (the caption shows it in
# capitals, which names no file here), and the second Save writes the same file. On every
# platform this runner has.
mkdir -p "$tmp/save"
printf 'alpha\n' >"$tmp/save/a.txt"
cat >"$tmp/save.script" <<SCRIPT
menu "&File" "&Open"
answer open "$tmp/save/a.txt"
type Editor "1"
menu "&File" "&Save"
answer save "$tmp/save/a.txt"
type Editor "2"
menu "&File" "&Save"
answer save "$tmp/save/a.txt"
expect window Caption "$(echo "$tmp/save/a.txt" | tr a-z A-Z)"
menu "&File" "E&xit"
SCRIPT
cat >"$tmp/save.want" <<OUT
{"dialog":"open","Title":"Open File","Filter":"All Files|*.*","Options":["ofHideReadOnly"],"FileName":"","answer":"$tmp/save/a.txt"}
{"dialog":"save","Title":"Save File As","Filter":"All Files|*.*","Options":["ofPathMustExist"],"FileName":"$tmp/save/a.txt","answer":"$tmp/save/a.txt"}
{"dialog":"save","Title":"Save File As","Filter":"All Files|*.*","Options":["ofPathMustExist"],"FileName":"$tmp/save/a.txt","answer":"$tmp/save/a.txt"}
OUT
for platform in headless qt; do
  [ $platform = qt ] && ! ldd "$app" | grep -q libQt6Widgets && continue
  printf 'alpha\n' >"$tmp/save/a.txt"
  KEL_PLATFORM=$platform QT_QPA_PLATFORM=offscreen "$app" run TKELTextFileView --script "$tmp/save.script" \
    >"$tmp/out" 2>"$tmp/err"
  status=$?
  if [ $status = 0 ] && diff -u "$tmp/save.want" <(grep '"dialog"' "$tmp/out") && [ "$(cat "$tmp/save/a.txt")" = "12alpha" ]; then
    echo "ok   text viewer ($platform): Save proposes the name opened, then the name saved"
  else
    echo "FAIL text viewer Save ($platform, exit $status)"; cat "$tmp/out" "$tmp/err" "$tmp/save/a.txt"; failures=$((failures + 1))
  fi
done
cat >"$tmp/exception.want" <<'OUT'
{"event":"OnExecute"}
{"exception":"EInOutError","message":"Cannot read file \"/proc/self/mem\": Input/output error"}
OUT
check "an exception leaving Execute" 3 "$tmp/exception.want" -- \
  "$app" run TKELTextFileView --set OpenFilename=/proc/self/mem --set OpenFileOnExecute=True --script "$tmp/close.script"
# A data-aware dialog from a form file, against a real database: each message box is one line.
sed "s|@DATABASE@|$tmp/users.db|" "$(dirname "$0")/login.kel" >"$tmp/login.kel"
if command -v sqlite3 >/dev/null; then
  sqlite3 "$tmp/users.db" "CREATE TABLE users (name TEXT PRIMARY KEY, password TEXT); INSERT INTO users VALUES ('ann', 'pw');"
  printf 'type UserEdit "ann"\ntype PassEdit "no"\nkey Enter\nanswer message OK\n' >"$tmp/login.script"
  cat >"$tmp/login.want" <<'OUT'
{"event":"OnOk"}
{"event":"OnWrongPassword"}
{"message":"Invalid Username or Password","type":"mtError","button":"OK"}
{"event":"AfterRetries"}
OUT
  "$app" run --form "$tmp/login.kel" --component Login --script "$tmp/login.script" >"$tmp/out" 2>"$tmp/err"
  if [ $? = 0 ] && head -n 4 "$tmp/out" | diff -u "$tmp/login.want" - && grep -q '"DataSource":"UsersSource"' "$tmp/out"; then
    echo "ok   database login from a form file, its message box as a line"
  else
    echo "FAIL database login from a form file"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
  fi
fi
# The designer's commands through the program: the palette, a form built and its verbs run.
"$app" designer palette >"$tmp/palette" && grep -q '"class":"TKELShellAbout","bitmap":"TKELSHELLABOUT","width":24,"height":24,"pixelFormat":"pf8bit"' "$tmp/palette" &&
  echo "ok   designer palette" || { echo "FAIL designer palette"; cat "$tmp/palette"; failures=$((failures + 1)); }
check "designer add" 0 "" -- "$app" designer add TKELShellAbout --form "$tmp/designed.form" --set TitleLine=Designed
printf 'click OkButton\n' >"$tmp/suite.script"
check "designer verb 1 opens the suite about box" 0 "" -- \
  "$app" designer verb 1 --form "$tmp/designed.form" --component ShellAbout1 --script "$tmp/suite.script"
printf 'object Form1: TForm\n  Nonsense = 1\nend\n' >"$tmp/damaged.form"
check "designer on a damaged form file" 2 "" -- "$app" designer inspect --form "$tmp/damaged.form" --component X
grep -q "damaged.form:2:3: " "$tmp/err" || { echo "FAIL: no line:column for the damaged form"; cat "$tmp/err"; failures=$((failures + 1)); }

# One form-file dialect: the designer's form (a TForm root) runs, and what the runner saves opens
# in the designer, is edited there and runs again with the edit.
printf 'click OK\n' >"$tmp/ok.script"
check "run a form the designer wrote" 0 "" -- "$app" run --form "$tmp/designed.form" --component ShellAbout1 --script "$tmp/ok.script"
grep -q '"TitleLine":"Designed"' "$tmp/out" || { echo "FAIL: designed form not applied"; cat "$tmp/out"; failures=$((failures + 1)); }
"$app" save TKELShellAbout --set TitleLine=Saved >"$tmp/unnamed.form" || failures=$((failures + 1))
check "designer set on a form the runner saved" 0 "" -- "$app" designer set --form "$tmp/unnamed.form" --component ShellAbout1 --set "TitleLine='Tab'#9'here'"
check "run it back" 0 "" -- "$app" run --form "$tmp/unnamed.form" --component ShellAbout1 --script "$tmp/ok.script"
grep -q '"TitleLine":"Tab\\there"' "$tmp/out" || { echo "FAIL: designer set does not read --set as run does"; cat "$tmp/out"; failures=$((failures + 1)); }
# A --set value that does not parse is reported against the --set, the same in run and designer.
for cmd in "run TKELShellAbout" "designer set --form $tmp/unnamed.form --component ShellAbout1"; do
  check "bad --set value ($cmd)" 2 "" -- "$app" $cmd --set "TitleLine='open" --script "$tmp/ok.script"
  grep -q -- "--set TitleLine='open: column 1: unterminated string" "$tmp/err" ||
    { echo "FAIL: --set error not against the value ($cmd)"; cat "$tmp/err"; failures=$((failures + 1)); }
done

# A main menu built with the designer's commands (added, nested, moved, renamed), named by the
# text viewer's Menus and merged into its bar when the form runs: group 0 before File, group 1
# in File's place, group 5 after Edit.
m="$tmp/menus.form"
{
  "$app" designer add TMainMenu --form "$m" &&
    "$app" designer add TKELTextFileView --form "$m" --set Menus=MainMenu1 --set 'BorderIcons=[biSystemMenu]' &&
    "$app" designer additem --form "$m" --component MainMenu1 --set 'Caption=&Tools' --set GroupIndex=5 &&
    "$app" designer additem --form "$m" --component Tools1 --set 'Caption=&Count' --set ShortCut=ctrl+k &&
    "$app" designer additem --form "$m" --component MainMenu1 --set 'Caption=&Project' --set GroupIndex=1 &&
    "$app" designer additem --form "$m" --component MainMenu1 --set 'Caption=&Build' &&
    "$app" designer moveitem --form "$m" --component Build1 --parent Project1 &&
    "$app" designer additem --form "$m" --component MainMenu1 --index 0 --set 'Caption=&Recent' &&
    "$app" designer additem --form "$m" --component Recent1 --set Caption=Notes --set Checked=True &&
    "$app" designer set --form "$m" --component Notes1 --set Name=NotesItem
} >"$tmp/built" 2>"$tmp/err" || { echo "FAIL building a menu with the designer"; cat "$tmp/err"; failures=$((failures + 1)); }
cat >"$tmp/menu.want" <<'OUT'
{"name":"Recent1","parent":"MainMenu1","index":0,"depth":0,"caption":"&Recent","groupIndex":0,"shortCut":"","checked":false,"enabled":true,"visible":true}
{"name":"NotesItem","parent":"Recent1","index":0,"depth":1,"caption":"Notes","groupIndex":0,"shortCut":"","checked":true,"enabled":true,"visible":true}
{"name":"Tools1","parent":"MainMenu1","index":1,"depth":0,"caption":"&Tools","groupIndex":5,"shortCut":"","checked":false,"enabled":true,"visible":true}
{"name":"Count1","parent":"Tools1","index":0,"depth":1,"caption":"&Count","groupIndex":0,"shortCut":"Ctrl+K","checked":false,"enabled":true,"visible":true}
{"name":"Project1","parent":"MainMenu1","index":2,"depth":0,"caption":"&Project","groupIndex":1,"shortCut":"","checked":false,"enabled":true,"visible":true}
{"name":"Build1","parent":"Project1","index":0,"depth":1,"caption":"&Build","groupIndex":0,"shortCut":"","checked":false,"enabled":true,"visible":true}
OUT
check "designer menu lists the items built" 0 "$tmp/menu.want" -- "$app" designer menu --form "$m" --component MainMenu1
printf 'menu "&Recent" "Notes"\nmenu "&Project" "&Build"\nmenu "&Tools" "&Count"\nmenu "&Edit" "&Wordwrap"\nclose\n' >"$tmp/menus.script"
cat >"$tmp/menus.want" <<'OUT'
{"event":"OnExecute"}
{"event":"OnClick","component":"NotesItem"}
{"event":"OnClick","component":"Build1"}
{"event":"OnClick","component":"Count1"}
OUT
"$app" run --form "$m" --component TextFileView1 --script "$tmp/menus.script" >"$tmp/out" 2>"$tmp/err"
status=$?
if [ $status = 0 ] && diff -u "$tmp/menus.want" <(grep -v '"result"' "$tmp/out"); then
  echo "ok   run shows the merged menu"
else
  echo "FAIL run of the merged menu (exit $status)"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
fi
printf 'menu "&File" "E&xit"\n' >"$tmp/file.script"
check "the File menu gives its place to group 1" 2 "" -- "$app" run --form "$m" --component TextFileView1 --script "$tmp/file.script"
grep -qF 'there is no menu item "&File"' "$tmp/err" && grep -qF 'menu bar: "&Recent", "&Project", "&Edit", "&Tools"' "$tmp/err" ||
  { echo "FAIL: the merged bar is not told"; cat "$tmp/err"; failures=$((failures + 1)); }
check "moveitem refuses a move into itself" 2 "" -- "$app" designer moveitem --form "$m" --component Tools1 --parent Count1

# The suite about box's README link follows the library to where it is installed: the Debian
# packages install under /usr whatever prefix the build was given.
build=$(cd "$(dirname "$app")" && pwd)
rel=$(sed -n 's/^#define KEL_DOC_FROM_LIBDIR "\(.*\)"$/\1/p' "$build/include/KELDialogsLinks.h" 2>/dev/null)
dialogs=$(ls "$build"/libkeldialogs.so.*.*.* 2>/dev/null | head -1)
if [ -n "$rel" ] && [ -n "$dialogs" ]; then
  libdir=$tmp/reloc/usr/lib/multiarch
  docdir=$(realpath -m "$libdir/$rel")
  mkdir -p "$libdir" "$docdir" && cp "$dialogs" "$libdir/" && touch "$docdir/README.md"
  (cd "$libdir" && for n in "$build"/libkeldialogs.so.*; do [ -L "$n" ] && ln -sf "$(basename "$dialogs")" "$(basename "$n")"; done)
  printf 'object Form1: TForm\n  object ShellAbout1: TKELShellAbout\n  end\nend\n' >"$tmp/about.form"
  printf 'expect HomeLink Caption "file://%s/README.md"\nclick OkButton\n' "$docdir" >"$tmp/readme.script"
  check "the README link where the library is installed" 0 "" -- env LD_LIBRARY_PATH="$libdir" \
    "$app" designer verb 1 --form "$tmp/about.form" --component ShellAbout1 --script "$tmp/readme.script"
fi

# The page setup dialog: not a dialog component, yet listed, run, saved and read from form files.
"$app" list | grep -qx TKELPageSetupDialog && echo "ok   page setup listed" || { echo "FAIL page setup not listed"; failures=$((failures + 1)); }
"$app" save TKELPageSetupDialog --set Name=Setup1 --set Measurements=pmMillimeters --set Margins.Left=12.5 >"$tmp/setup.form" || failures=$((failures + 1))
grep -q "Margins.Left = 12.5" "$tmp/setup.form" && ! grep -q "Options" "$tmp/setup.form" && echo "ok   page setup saved" ||
  { echo "FAIL page setup save"; cat "$tmp/setup.form"; failures=$((failures + 1)); }
printf 'select PaperSize "A4"\nclick OK\n' >"$tmp/setup.script"
check "page setup from a form file" 0 "" -- "$app" run --form "$tmp/setup.form" --component Setup1 --script "$tmp/setup.script"
grep -q '^{"call":"PageSetupDlgA","lStructSize":[0-9]*,"Flags":10250,"ptPaperSize":{"x":0,"y":0},"rtMinMargin":{"left":0,"top":0,"right":0,"bottom":0},"rtMargin":{"left":1250,"top":0,"right":0,"bottom":0},"hDevMode":true,"hDevNames":true,' "$tmp/out" &&
  tail -1 "$tmp/out" | grep -q '"Margins":{"Left":12.5,"Right":6.35,"Top":6.35,"Bottom":6.35},"PaperSize":{"Width":210,"Height":297}' &&
  echo "ok   page setup call and result" || { echo "FAIL page setup call"; cat "$tmp/out"; failures=$((failures + 1)); }
# OnPrinter would take over the Printer button: left unassigned unless asked for.
printf 'click Printer\nclick Cancel\nclick Cancel\n' >"$tmp/printer.script"
check "page setup without OnPrinter opens its printer choice" 1 "" -- "$app" run TKELPageSetupDialog --script "$tmp/printer.script"
printf 'click Printer\nclick Cancel\n' >"$tmp/handled.script"
check "page setup with --handle OnPrinter" 1 "" -- "$app" run TKELPageSetupDialog --handle OnPrinter --script "$tmp/handled.script"
grep -q '^{"event":"OnPrinter","Wnd":[0-9]*}$' "$tmp/out" && echo "ok   OnPrinter traced" || { echo "FAIL OnPrinter not traced"; failures=$((failures + 1)); }

# The runner sets up no C++ standard streams, which build the standard library's locale (half a
# megabyte more of every run): neither it nor a library of ours that it loads includes <iostream>.
streams=$(for f in "$app" $(ldd "$app" | awk '/libkeldialogs/ {print $3}'); do
  nm -D "$f" 2>/dev/null | grep -q '_ZNSt8ios_base4InitC1Ev' && echo "$f"; done)
[ -z "$streams" ] && echo "ok   no standard streams set up at start" ||
  { echo "FAIL standard streams set up at start by: $streams"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "all runner checks passed" || echo "$failures runner check(s) failed"
exit $((failures > 0))
