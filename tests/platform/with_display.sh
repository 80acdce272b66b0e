#!/bin/sh
# Runs a test program on a display: the one there is, else a virtual X server when xvfb-run
# is installed (without either the program runs as it is and its display tests fail).
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null 2>&1; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
