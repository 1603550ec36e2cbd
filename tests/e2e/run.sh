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
runtime=
cleanup() {
  kill $wm $XVFB_PID 2>/dev/null || true
  [[ -z "$runtime" ]] || rm -rf "$runtime"
}
trap cleanup EXIT
for _ in $(seq 50); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done

# The program picks the platform itself.
unset QT_QPA_PLATFORM
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# A runtime folder of our own when the session gives none, removed at exit.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime
fi
dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$exe" "$artifacts" "$3" \
  </dev/null
