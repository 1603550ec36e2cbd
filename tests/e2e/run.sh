#!/bin/bash
# End to end: the real executable in a real X server under a real window
# manager, driven with xdotool and read back over AT-SPI.
# usage: run.sh <linkbudget executable> <artifact folder> <desktop entry>
set -euo pipefail
exe=$1
artifacts=$2
mkdir -p "$artifacts"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"

start_xvfb "$artifacts/xvfb.log"
openbox >"$artifacts/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm $XVFB_PID 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done

# The program picks the platform itself.
unset QT_QPA_PLATFORM
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$exe" "$artifacts" "$3" \
  </dev/null
