#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it.
# With no display (no DISPLAY or WAYLAND_DISPLAY) the window is drawn on a virtual X display and
# served over VNC on 127.0.0.1 only; the address is printed at start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARQ_BUILD_TESTS=OFF

program=build/bin/tarq-utility
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display_number=77
  while [ -e "/tmp/.X11-unix/X${display_number}" ] || [ -e "/tmp/.X${display_number}-lock" ]; do
    display_number=$((display_number + 1))
  done
  Xvfb ":${display_number}" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display_number}" ] && break; sleep 0.1; done
  vnc_port="${TARQ_VNC_PORT:-5900}"
  x11vnc -display ":${display_number}" -localhost -rfbport "$vnc_port" -forever -shared \
    -nopw -quiet >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":${display_number}"
  echo "tarq-utility: no display here; connect a VNC viewer to 127.0.0.1:${vnc_port}"
fi

"$program" "$@"
