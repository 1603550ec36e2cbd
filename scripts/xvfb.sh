# Sourced by the scripts that need a private X server (the end-to-end test,
# the start-up benchmark). start_xvfb LOG starts Xvfb on a free display,
# exports DISPLAY and XVFB_PID, and fails rather than waits when the server
# does not come up within ten seconds. -noreset keeps the server as it is
# when the last client leaves, so the next client never meets a reset.
start_xvfb() {
  local log=$1 displayfile
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp \
    3>"$displayfile" >"$log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [[ -s "$displayfile" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$displayfile" ]]; then
    rm -f "$displayfile"
    echo "Xvfb did not start; see $log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$displayfile")"
  export XVFB_PID
  rm -f "$displayfile"
}
