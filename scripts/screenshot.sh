# shellcheck shell=bash
# Runs a window program on a private Xvfb, waits for its window, saves a
# screenshot of the whole screen and ends the program and the server.
# Source this file (and scripts/xvfb.sh) from bash.
#
#   trelvik_headless_screenshot OUT.png WINDOW_NAME TIMEOUT_S PROGRAM [ARGS...]
#
# WINDOW_NAME is matched exactly against the window titles of visible windows.
# Returns 0 when the screenshot was written, 1 when the program ended before
# its window appeared, the window did not appear within TIMEOUT_S seconds or
# the screenshot failed. Needs xvfb, x11-utils, xdotool and imagemagick.
#
#   trelvik_headless_cleanup   ends the program and Xvfb if still running; for
#                              the caller's EXIT/INT/TERM trap

TRELVIK_SHOT_APP_PID=""
TRELVIK_SHOT_RUNTIME_DIR=""

trelvik_headless_cleanup() {
  if [[ -n "$TRELVIK_SHOT_APP_PID" ]]; then
    trelvik_end_process "$TRELVIK_SHOT_APP_PID" 5
    TRELVIK_SHOT_APP_PID=""
  fi
  trelvik_xvfb_stop
  if [[ -n "$TRELVIK_SHOT_RUNTIME_DIR" ]]; then
    rm -rf "$TRELVIK_SHOT_RUNTIME_DIR"
    TRELVIK_SHOT_RUNTIME_DIR=""
  fi
}

trelvik_headless_screenshot() {
  local out=$1 name=$2 timeout=$3
  shift 3
  local rc=0 status=0 window=""

  # Qt warns on every start without a runtime directory.
  if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    TRELVIK_SHOT_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-xdg.XXXXXX")
    export XDG_RUNTIME_DIR=$TRELVIK_SHOT_RUNTIME_DIR
  fi

  trelvik_xvfb_start || return 1
  echo "Started Xvfb on display $TRELVIK_XVFB_DISPLAY (pid $TRELVIK_XVFB_PID)."

  # Program under the private server, on the X11 platform whatever the caller's
  # environment says.
  env -u WAYLAND_DISPLAY DISPLAY="$TRELVIK_XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$@" &
  TRELVIK_SHOT_APP_PID=$!
  echo "Started $1 (pid $TRELVIK_SHOT_APP_PID); waiting up to ${timeout} s for its window \"$name\"."

  # Escape the name for xdotool's regular expression and anchor it.
  local pattern
  pattern="^$(printf '%s' "$name" | sed 's/[][\.*^$?+(){}|/]/\\&/g')\$"

  local deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    if ! kill -0 "$TRELVIK_SHOT_APP_PID" 2>/dev/null; then
      wait "$TRELVIK_SHOT_APP_PID" || status=$?
      TRELVIK_SHOT_APP_PID=""
      echo "error: $1 ended (exit status $status) before its window \"$name\" appeared." >&2
      rc=1
      break
    fi
    window=$(DISPLAY=$TRELVIK_XVFB_DISPLAY xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    if [[ -n "$window" ]]; then
      break
    fi
    sleep 0.2
  done

  if ((rc == 0)) && [[ -z "$window" ]]; then
    echo "error: the window \"$name\" did not appear within ${timeout} s." >&2
    rc=1
  fi

  if ((rc == 0)); then
    # Let the program finish drawing.
    sleep 1
    if ! kill -0 "$TRELVIK_SHOT_APP_PID" 2>/dev/null; then
      wait "$TRELVIK_SHOT_APP_PID" || status=$?
      TRELVIK_SHOT_APP_PID=""
      echo "error: $1 ended (exit status $status) right after showing its window." >&2
      rc=1
    elif ! import -display "$TRELVIK_XVFB_DISPLAY" -window root "$out"; then
      echo "error: taking the screenshot failed." >&2
      rc=1
    fi
  fi

  trelvik_headless_cleanup
  return "$rc"
}
