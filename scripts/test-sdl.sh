#!/usr/bin/env bash
# The SDL front end under Xvfb, with tools we did not write: tessera started without --frontend
# on an X display (so it must choose sdl), xdotool sends a header drag, a key, a drag with the
# move key (Alt) and a click, and ImageMagick's `import` takes the root window. The same input as
# a headless script (tests/sdl/plan.mjs writes both) must give the same screen wherever the
# screen does not depend on time (tests/sdl/compare.mjs says what is left out and why). SIGINT
# must end the live run with status 0. Installs what it needs; skips only when it cannot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
skip() {
  echo "test-sdl: SKIPPED: $*"
  exit 77
}
fail() {
  echo "test-sdl: FAILED: $*" >&2
  keep="$root/build/test-sdl"
  rm -rf "$keep" && cp -r "$out" "$keep" && echo "test-sdl: files kept in $keep" >&2
  exit 1
}

"$root/scripts/deps.sh" "$root/tests/sdl/packages.txt" || skip "Xvfb, xdotool or ImageMagick cannot be installed"

# TESSERA_BIN: a tessera already built elsewhere; by default the debug build's, built here.
tessera=${TESSERA_BIN:-}
if [ -z "$tessera" ]; then
  (cd "$root" && cmake --preset debug >/dev/null && cmake --build --preset debug --target tessera)
  tessera="$root/build/debug/host/tessera"
fi
tessera=$(realpath "$tessera")

width=1024
height=768
out=$(mktemp -d)
xvfb=""
live=""
cleanup() {
  [ -n "$live" ] && kill -KILL "$live" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
cd "$out"

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The headless side: where the debug window starts, then the plan run at two times.
"$tessera" --frontend headless --size ${width}x$height --frames 300 --screenshot start.png
node "$root/tests/sdl/plan.mjs" start.png plan.txt xdotool.txt
{ echo "frames 300"; cat plan.txt; printf 'frames 50\nscreenshot a.png\n'; } >a.txt
{ echo "frames 300"; cat plan.txt; printf 'frames 12000\nscreenshot b.png\n'; } >b.txt
"$tessera" --frontend headless --size ${width}x$height --clock 03:47:00 --script a.txt
"$tessera" --frontend headless --size ${width}x$height --clock 10:58:00 --script b.txt

# The live side: a display of exactly the screen's size, so the window covers it at 0,0.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || skip "no free X display number"
Xvfb "$display" -screen 0 ${width}x${height}x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb=$!
export DISPLAY=$display
wait_for 100 xdotool getdisplaygeometry || fail "Xvfb did not start: $(cat xvfb.log)"

"$tessera" --size ${width}x$height >live.log 2>&1 &
live=$!
wait_for 100 grep -q "front end" live.log || fail "tessera said nothing: $(cat live.log)"
grep -q "sdl front end" live.log || fail "with a display the default front end is not sdl: $(cat live.log)"
wait_for 100 xdotool search --name '^Tessera$' || fail "no Tessera window"
desktop_ready() {
  import -window root PNG24:ready.png &&
    node --input-type=module -e "import { readFileSync } from 'node:fs';
      import { decodePng, headerTop } from '$root/tests/browser/screen.mjs';
      process.exit(headerTop(decodePng(readFileSync('ready.png'))) >= 0 ? 0 : 1);"
}
wait_for 200 desktop_ready || fail "the debug window did not appear"

while read -r command; do
  # shellcheck disable=SC2086
  xdotool $command
  sleep 0.2
done <xdotool.txt
sleep 1
import -window root PNG24:live.png

kill -INT "$live"
wait_for 100 bash -c "! kill -0 $live" || fail "tessera did not end within 10 s of SIGINT"
status=0
wait "$live" || status=$?
live=""
[ "$status" = 0 ] || fail "tessera ended with status $status after SIGINT: $(cat live.log)"

node "$root/tests/sdl/compare.mjs" live.png a.png b.png || fail "the live screen differs"
echo "test-sdl: passed"
