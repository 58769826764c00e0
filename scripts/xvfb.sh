# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are read by the scripts that source this file
# Starts and stops a private Xvfb server. Source this file from bash.
#
#   trelvik_xvfb_start   starts Xvfb (1024x768x24, 96 dpi) on the first free
#                        display from :99 upward; sets TRELVIK_XVFB_DISPLAY
#                        (e.g. ":99") and TRELVIK_XVFB_PID; returns 1 on failure
#   trelvik_xvfb_stop    ends that Xvfb by its pid (safe to call twice)
#
# Needs the Debian packages xvfb and x11-utils (xdpyinfo).

TRELVIK_XVFB_DISPLAY=""
TRELVIK_XVFB_PID=""
TRELVIK_XVFB_LOG=""

# Waits up to $2 seconds for the process $1 to end; returns 1 if it is still running.
trelvik_wait_gone() {
  local pid=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Ends process $1: TERM, then KILL if it has not gone after $2 seconds.
trelvik_end_process() {
  local pid=$1 grace=${2:-5}
  [[ -n "$pid" ]] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  if ! trelvik_wait_gone "$pid" "$grace"; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

trelvik_xvfb_start() {
  local geometry=${TRELVIK_XVFB_SCREEN:-1024x768x24}
  local n pid i ready
  TRELVIK_XVFB_LOG=$(mktemp "${TMPDIR:-/tmp}/trelvik-xvfb.XXXXXX")
  for ((n = 99; n < 199; n++)); do
    if [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]]; then
      continue
    fi
    Xvfb ":$n" -screen 0 "$geometry" -dpi 96 -nolisten tcp -noreset \
      >"$TRELVIK_XVFB_LOG" 2>&1 &
    pid=$!
    ready=0
    for ((i = 0; i < 100; i++)); do # up to 10 s
      if ! kill -0 "$pid" 2>/dev/null; then
        break # lost a race for this display number, or failed: try the next one
      fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        ready=1
        break
      fi
      sleep 0.1
    done
    if ((ready)); then
      TRELVIK_XVFB_DISPLAY=":$n"
      TRELVIK_XVFB_PID=$pid
      return 0
    fi
    trelvik_end_process "$pid" 2
  done
  echo "error: could not start Xvfb on any display from :99 to :198; its last output:" >&2
  cat "$TRELVIK_XVFB_LOG" >&2 || true
  rm -f "$TRELVIK_XVFB_LOG"
  return 1
}

trelvik_xvfb_stop() {
  if [[ -n "$TRELVIK_XVFB_PID" ]]; then
    trelvik_end_process "$TRELVIK_XVFB_PID" 5
  fi
  if [[ -n "$TRELVIK_XVFB_LOG" ]]; then
    rm -f "$TRELVIK_XVFB_LOG"
  fi
  TRELVIK_XVFB_PID=""
  TRELVIK_XVFB_DISPLAY=""
  TRELVIK_XVFB_LOG=""
}
