#!/bin/bash
# End to end: the real executable in a real X server under a real window
# manager, driven with xdotool and read back over AT-SPI.
# usage: run.sh <linkbudget executable> <artifact folder>
set -euo pipefail
exe=$1
artifacts=$2
mkdir -p "$artifacts"
here=$(cd "$(dirname "$0")" && pwd)

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayfile" \
  >"$artifacts/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$displayfile" ]] && break
  sleep 0.1
done
[[ -s "$displayfile" ]] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$displayfile")"
rm -f "$displayfile"
openbox >"$artifacts/openbox.log" 2>&1 &
wm=$!
# xclip serves the clipboard from the background until the server goes.
trap 'kill $wm $xvfb 2>/dev/null || true; pkill -f "xclip -display $DISPLAY" || true' EXIT
for _ in $(seq 50); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$exe" "$artifacts" \
  </dev/null
