#!/usr/bin/env bash
# Records one tarq-cli session against a throw-away printer emulator, for a recording kept as a
# test (tests/data/recordings/, replayed by cli_replay_tests).
#
#   scripts/record-session.sh BIN_DIR MODEL FILE [tarq-cli arguments…]
#
# BIN_DIR holds tarq-cli and tarq-printer-emulator (e.g. build/bin), MODEL is the emulator's
# profile, FILE the recording to write. The emulator listens on a free port of 127.0.0.1 only;
# the arguments get "--port NET,127.0.0.1:<port> --lang 1033 --record FILE" in front.
set -euo pipefail
if [ $# -lt 4 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
bin="$1" model="$2" file="$3"
shift 3

log="$(mktemp)"
"$bin/tarq-printer-emulator" --listen 127.0.0.1:0 --model "$model" >"$log" 2>&1 &
emulator=$!
trap 'kill "$emulator" 2>/dev/null || true; rm -f "$log"' EXIT

# The emulator prints "… listening on 127.0.0.1:<port>" once it accepts connections.
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")"
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the emulator did not start:" >&2
  cat "$log" >&2
  exit 1
fi

"$bin/tarq-cli" --port "NET,127.0.0.1:$port" --lang 1033 --record "$file" "$@"
echo "recorded: $file ($(grep -c '' "$file") lines)" >&2
