#!/usr/bin/env bash
# The VNC front end end to end, with clients we did not write: Debian's Chromium runs the noVNC
# browser page against `tessera --frontend vnc` on free loopback ports, drags the debug window
# by its header and checks on screenshots of the page's canvas that the window moved
# (tests/browser/drag.mjs); then again over https and wss with a self-signed certificate made
# here with openssl, and a password typed into the page. Also checks that a plain VNC viewer
# (vncsnapshot) gets the screen on the VNC port, that tessera listens on its address and two
# ports only, that without a display and without --frontend it serves VNC, and that SIGINT ends
# it with status 0. Installs chromium, vncsnapshot, openssl, npm, playwright-core and noVNC when
# missing; skips only when they cannot be had.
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

free_port() {
  node -e 'const s = require("net").createServer();
    s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}
port=$(free_port)
http_port=$(free_port)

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
start_tessera env -u DISPLAY -u WAYLAND_DISPLAY "$tessera" --vnc-port "$port" --http-port "$http_port"
grep -q "vnc front end on 127.0.0.1 port $port" "$out/tessera.log" ||
  fail "without a display the default is not vnc: $(cat "$out/tessera.log")"
stop_tessera

# The drag in the browser at URL (drag.mjs; a password when given), screenshots kept on failure.
drag() {
  rm -rf "$out/shots" && mkdir -p "$out/shots"
  local url=$1
  shift
  if ! (cd "$root/tests/browser" && timeout 150 node drag.mjs "$url" "$out/shots" "$@"); then
    keep="$root/build/test-browser"
    rm -rf "$keep" && mkdir -p "$keep" && cp "$out"/shots/* "$out/tessera.log" "$keep/" 2>/dev/null || true
    fail "the drag in the browser at $url (screenshots and log kept in $keep)"
  fi
}

start_tessera "$tessera" --frontend vnc --vnc-port "$port" --http-port "$http_port"
grep -q "http://127.0.0.1:$http_port/" "$out/tessera.log" || fail "no page URL: $(cat "$out/tessera.log")"

listening=$(ss -ltnpH | grep "pid=$pid," | awk '{print $4}' | sort -u | tr '\n' ' ')
expected=$(printf '127.0.0.1:%s\n' "$port" "$http_port" | sort | tr '\n' ' ')
[ "$listening" = "$expected" ] || fail "tessera listens on '$listening', not '$expected'"

drag "http://127.0.0.1:$http_port/"

# A plain VNC viewer (no WebSocket) on the VNC port.
timeout 30 vncsnapshot -quiet "127.0.0.1::$port" "$out/viewer.jpg" >/dev/null 2>&1 ||
  fail "vncsnapshot could not take the screen"
size=$(identify -format '%wx%h' "$out/viewer.jpg")
[ "$size" = 1024x768 ] || fail "vncsnapshot got a $size screen, not 1024x768"
stop_tessera

# https and wss with a self-signed certificate for this run, and a password.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj /CN=127.0.0.1 -keyout "$out/key.pem" -out "$out/cert.pem" >/dev/null 2>&1 ||
  fail "openssl could not make a certificate"
start_tessera env TESSERA_VNC_PASSWORD=tessera-test "$tessera" --frontend vnc --vnc-port "$port" \
  --http-port "$http_port" --tls-cert "$out/cert.pem" --tls-key "$out/key.pem"
grep -q "port $port (password needed): open https://127.0.0.1:$http_port/" "$out/tessera.log" ||
  fail "no https URL or password note: $(cat "$out/tessera.log")"
drag "https://127.0.0.1:$http_port/" tessera-test
plain=$(curl -s -m 5 "http://127.0.0.1:$http_port/" || true)
[ -z "$plain" ] || fail "the TLS port answered plain HTTP"
stop_tessera
echo "test-browser: passed"
