#!/usr/bin/env bash
# The VNC front end end to end, with clients we did not write: Debian's Chromium runs the noVNC
# browser page against `tessera --frontend vnc` on a free loopback port, drags the debug window
# by its header and checks on screenshots of the page's canvas that the window moved
# (tests/browser/drag.mjs). Also checks that a plain VNC viewer (vncsnapshot) gets the screen on
# the same port, that tessera listens on that one address and port only, that without a display
# and without --frontend it serves VNC, and that SIGINT ends it with status 0. Installs
# chromium, vncsnapshot, npm, playwright-core and noVNC when missing; skips only when they cannot
# be had.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
skip() {
  echo "test-browser: SKIPPED: $*"
  exit 77
}
fail() {
  echo "test-browser: FAILED: $*" >&2
  exit 1
}

"$root/scripts/deps.sh" "$root/tests/browser/packages.txt" || skip "chromium cannot be installed"
"$root/host/frontend/web/fetch.sh" || skip "noVNC cannot be fetched with npm"
if [ ! -d "$root/tests/browser/node_modules/playwright-core" ]; then
  (cd "$root/tests/browser" && npm ci --no-audit --no-fund --loglevel=error) ||
    skip "playwright-core cannot be fetched with npm"
fi

# TESSERA_BIN: a tessera already built elsewhere; by default the debug build's, built here.
tessera=${TESSERA_BIN:-}
if [ -z "$tessera" ]; then
  (cd "$root" && cmake --preset debug >/dev/null && cmake --build --preset debug --target tessera)
  tessera="$root/build/debug/host/tessera"
fi

out=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT

port=$(node -e 'const s = require("net").createServer();
  s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')

# Starts tessera with the given arguments and waits until it says it runs.
start_tessera() {
  "$@" >"$out/tessera.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    grep -qs "front end" "$out/tessera.log" && return 0
    kill -0 "$pid" 2>/dev/null || fail "tessera ended at start: $(cat "$out/tessera.log")"
    sleep 0.1
  done
  fail "tessera said nothing within 10 s"
}

# Ctrl-C must end it within 10 s with status 0.
stop_tessera() {
  kill -INT "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "tessera did not end within 10 s of SIGINT"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "tessera ended with status $status after SIGINT"
}

# Without a display and without --frontend it must serve VNC, and say where.
start_tessera env -u DISPLAY -u WAYLAND_DISPLAY "$tessera" --vnc-port "$port"
grep -q "vnc front end on 127.0.0.1 port $port" "$out/tessera.log" ||
  fail "without a display the default is not vnc: $(cat "$out/tessera.log")"
stop_tessera

start_tessera "$tessera" --frontend vnc --vnc-port "$port"
grep -q "http://127.0.0.1:$port/" "$out/tessera.log" || fail "no page URL: $(cat "$out/tessera.log")"

listening=$(ss -ltnpH | grep "pid=$pid," | awk '{print $4}' | sort -u)
[ "$listening" = "127.0.0.1:$port" ] || fail "tessera listens on '$listening', not 127.0.0.1:$port"

mkdir -p "$out/shots"
if ! (cd "$root/tests/browser" && timeout 150 node drag.mjs "http://127.0.0.1:$port/" "$out/shots"); then
  keep="$root/build/test-browser"
  rm -rf "$keep" && mkdir -p "$keep" && cp "$out"/shots/* "$out/tessera.log" "$keep/" 2>/dev/null || true
  fail "the drag in the browser (screenshots and log kept in $keep)"
fi

# A plain VNC viewer (no WebSocket) on the same port.
timeout 30 vncsnapshot -quiet "127.0.0.1::$port" "$out/viewer.jpg" >/dev/null 2>&1 ||
  fail "vncsnapshot could not take the screen"
size=$(identify -format '%wx%h' "$out/viewer.jpg")
[ "$size" = 1024x768 ] || fail "vncsnapshot got a $size screen, not 1024x768"
stop_tessera
echo "test-browser: passed"
