#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and the printer emulator, starts the
# emulator on 127.0.0.1 (port TARQ_EMULATOR_PORT, default 9100) and then the program.
# On a first run (no printer list yet) the list gets one printer: the emulator. A list that
# exists is never touched.
# With no display (no DISPLAY or WAYLAND_DISPLAY) the window is drawn on a virtual X display and
# served over VNC on 127.0.0.1 only; the address is printed at start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARQ_SANITIZE=OFF -DTARQ_BUILD_TESTS=OFF

program=build/bin/tarq-utility
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

emulator_port="${TARQ_EMULATOR_PORT:-9100}"
build/bin/tarq-printer-emulator --listen "127.0.0.1:${emulator_port}" --model "${TARQ_EMULATOR_MODEL:-M01}" \
  --state build/emulator-state.json &
pids+=($!)
echo "tarq-utility: emulated printer ${TARQ_EMULATOR_MODEL:-M01} on 127.0.0.1:${emulator_port}"

printer_list=build/bin/files/PrinterList.txt
if [ ! -e "$printer_list" ]; then
  printf '%s|NET|NET,127.0.0.1:%s||0\r\n' "${TARQ_EMULATOR_MODEL:-M01}" "$emulator_port" > "$printer_list"
fi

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
