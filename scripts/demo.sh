#!/usr/bin/env bash
# Runs the tour of every dialog in real Qt windows; without a display, on Qt's offscreen
# platform, where the pictures are the thing to look at.
set -euo pipefail
build=${1:-build}
shots=${2:-out/tour}
app="$build/apps/keldialogs/keldialogs"
[ -x "$app" ] || app="$build/keldialogs"
if "$app" tour --help 2>/dev/null | grep -q -- --shots; then
  [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
  "$app" tour --platform qt --shots "$shots"
  echo "The pictures are in $shots/"
else
  "$app" run TKELShellAbout --set TitleLine=Demo --set FirstLine="The dialog library" \
    --set InfoLine="A scripted user closes this box." --script scripts/demo-about.script
fi
