#!/usr/bin/env bash
# Runs the tour of every dialog in real Qt windows; without a display, on Qt's offscreen
# platform, where the pictures are the thing to look at.
set -euo pipefail
build=${1:-build}
shots=${2:-out/tour}
app="$build/apps/keldialogs/keldialogs"
[ -x "$app" ] || app="$build/keldialogs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Qt keeps its sockets in the session's runtime folder; a bare machine has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$scratch  # mktemp made it private (0700), as the folder must be
fi
# Without a sound card the dialogs' sounds go to ALSA's null device, not to a screenful of
# "cannot find card" errors for each beep.
if [ ! -d /dev/snd ] && [ -z "${ALSA_CONFIG_PATH:-}" ]; then
  echo 'pcm.!default { type null }' >"$scratch/alsa-null.conf"
  export ALSA_CONFIG_PATH=$scratch/alsa-null.conf
fi
if "$app" tour --help 2>/dev/null | grep -q -- --shots; then
  [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
  "$app" tour --platform qt --shots "$shots"
  echo "The pictures are in $shots/"
else
  "$app" run TKELShellAbout --set TitleLine=Demo --set FirstLine="The dialog library" \
    --set InfoLine="A scripted user closes this box." --script scripts/demo-about.script
fi
