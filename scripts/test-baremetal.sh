#!/usr/bin/env bash
# The bare-metal kernel in QEMU (TCG) against the hosted kernel's headless front end:
#  - the first frame at 1024x768 must be the same picture, pixel for pixel, outside the
#    statistics overlay's box (its figures are the kernel's own);
#  - tests/baremetal/desktop.script (drag the debug window, open the console and type, minimize
#    and restore it) must leave the same screen outside the overlay's box and the debug window's
#    live figures (its seconds follow each kernel's clock);
#  - a type line and named keys start a program from the console ("run hello"), and a type line
#    with shifted characters types the same console line as on the headless front end;
#  - lines that cannot reach the bare-metal kernel (exec, clock) are refused with status 2, and a
#    failed expect-pixel gives status 1, as on the headless front end;
#  - the test build whose extra program reads address 0 reports the fault with its registers on
#    serial, ends only that task, and the system goes on composing frames without a reboot.
# On a difference the pictures and a diff image are kept in build/test-baremetal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "test-baremetal: FAILED: $*" >&2
  keep="$root/build/test-baremetal"
  rm -rf "$keep" && cp -r "$out" "$keep" && echo "test-baremetal: files kept in $keep" >&2
  exit 1
}

"$root/scripts/deps.sh" >/dev/null
(cd "$root" && cmake --preset debug >/dev/null &&
  cmake --build --preset debug --target tessera tessera-qemu tessera-kernel tessera-kernel-fault)
bin="$root/build/debug"
tessera=("$bin/host/tessera" --frontend headless --clock 12:00:00)
qemu=("$bin/baremetal/driver/tessera-qemu" --kernel "$bin/baremetal/tessera-kernel.elf"
  --clock 12:00:00)
cd "$out"

# The masked rectangles, as ImageMagick draws them (x0,y0 x1,y1, inclusive).
overlay_box="rectangle 0,0 319,179"
debug_figures="rectangle 382,240 561,299"  # right of the labels, the window dragged to (261, 193)

# Paints the rectangles black in both pictures, then wants no pixel to differ.
same_outside() {
  local a=$1 b=$2 name=$3
  shift 3
  local draw=()
  for box in "$@"; do draw+=(-draw "$box"); done
  convert "$a" -fill black "${draw[@]}" "masked-$a"
  convert "$b" -fill black "${draw[@]}" "masked-$b"
  local differ
  differ=$(compare -metric AE "masked-$a" "masked-$b" "diff-$name.png" 2>&1 || true)
  [ "$differ" = 0 ] || fail "$name: $differ pixels differ outside the masked boxes"
}

"${tessera[@]}" --screenshot first-hosted.png
"${qemu[@]}" --screenshot first-qemu.png --serial first.log || fail "first frame: QEMU run failed"
same_outside first-hosted.png first-qemu.png first-frame "$overlay_box"

script="$root/tests/baremetal/desktop.script"
"${tessera[@]}" --script "$script" --screenshot script-hosted.png || fail "script: headless failed"
"${qemu[@]}" --script "$script" --screenshot script-qemu.png --serial script.log ||
  fail "script: QEMU run failed (status $?)"
same_outside script-hosted.png script-qemu.png script "$overlay_box" "$debug_figures"

# Every program that comes with Tessera starts on bare metal too: "run hello" typed into the
# console by a type line, with named keys around it.
printf 'frames 1\nkey backslash\nframes 3\ntype run hello\nkey enter\nframes 30\n' >run.script
"${qemu[@]}" --script run.script --serial run.log || fail "run: QEMU run failed (status $?)"
grep -q "exec: hello as task" run.log || fail "the console's 'run hello' started no task"

# A type line with shifted characters types the same text on both kernels: the console's first
# two lines (the command and what echo printed), from (277, 277), are the same pixels.
printf 'frames 1\nkey backslash\nframes 3\ntype echo Hi! (a_b) ~#\nkey enter\nframes 30\n' >type.script
"${tessera[@]}" --script type.script --screenshot type-hosted.png || fail "type: headless failed"
"${qemu[@]}" --script type.script --screenshot type-qemu.png --serial type.log ||
  fail "type: QEMU run failed (status $?)"
for side in hosted qemu; do convert "type-$side.png" -crop 200x32+277+277 +repage "typed-$side.png"; done
same_outside typed-hosted.png typed-qemu.png typed

status=0
printf 'frames 1\nexec console\n' >exec.script
"${qemu[@]}" --script exec.script --serial exec.log 2>exec.err || status=$?
[ $status = 2 ] && grep -q "exec.script:2: exec lines cannot reach" exec.err ||
  fail "an exec line gave status $status: $(cat exec.err)"
status=0
printf 'expect-pixel 0 0 0x00000000\n' >expect.script
"${qemu[@]}" --script expect.script --serial expect.log 2>expect.err || status=$?
[ $status = 1 ] && grep -q "expect.script:1: expect-pixel 0 0" expect.err ||
  fail "a failing expect-pixel gave status $status: $(cat expect.err)"

printf 'frames 20\n' >fault.script
"$bin/baremetal/driver/tessera-qemu" --kernel "$bin/baremetal/tessera-kernel-fault.elf" \
  --script fault.script --serial fault.log || fail "fault build: frames stopped after the fault"
for line in "fault: vector 14 (page fault), error code 0x0, task 2" "rip 0x" "cr2 0x0" \
  "r15 0x" "fault: ending task 2, the system goes on" "first frame composed"; do
  grep -qF "$line" fault.log || fail "fault build: no '$line' on serial"
done
[ "$(grep -c "bare-metal kernel starting" fault.log)" = 1 ] || fail "fault build: the kernel restarted"
echo "test-baremetal: passed"
