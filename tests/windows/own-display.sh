# shellcheck shell=bash
# Sourced: an Xvfb display of our own on a free number, as DISPLAY, and
# display_end to stop it. Logs to $1/xvfb.log.
display_number=$((600 + RANDOM % 300))
while [ -e "/tmp/.X$display_number-lock" ]; do display_number=$((display_number + 1)); done
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 1 40); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.25; done
display_end() { kill "$xvfb_pid" 2>/dev/null || true; }
