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
#  - the same script through bochs-display (registers in memory, no ports) and through q35 with
#    8 GiB (whose free pages count the memory above 4 GiB) leaves the same screen too;
#  - 64 MiB and 16 GiB boot to their first frame;
#  - asked for 1366x768, the standard VGA gives 1360x768: the kernel says so, makes the built-in
#    wallpaper at 1360x768 itself (the driver's module no longer fits), and the screen is the
#    hosted kernel's at 1360x768;
#  - the test build whose extra programs read address 0 and recurse without end reports each
#    fault with its registers on serial (the recursion reaches its stack's guard page), ends only
#    those tasks, and the system goes on composing frames without a reboot;
#  - the build whose system task recurses without end reports it and halts, without a reboot;
#  - the same script through the GRUB image tessera.iso: on SeaBIOS, and on OVMF with the
#    standard VGA and with virtio-vga (whose only screen is the framebuffer GRUB hands over);
#  - a PC without a PS/2 controller (i8042=off) says so on serial and reaches its first frame;
#  - the test build whose extra program computes forever (tests/baremetal/spin.script): the
#    pointer drags its window, the debug window's seconds move on, and its close control ends it.
#  - USB input (xHCI, no PS/2 controller): the desktop script over a USB keyboard and mouse, over a
#    USB tablet, and over PS/2 keys beside a USB tablet, leaves the PS/2 run's screen; tablet
#    moves land the cursor on the pixel the hosted kernel draws it at; a keyboard plugged in after
#    the first frame types into the console and its removal leaves the system running; a key held
#    for 1010 ms types itself once, then after 500 ms every 33 ms by the kernel's clock (17 times
#    when that clock keeps time).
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
  cmake --build --preset debug --target tessera tessera-qemu tessera-kernel tessera-kernel-fault \
    tessera-kernel-overflow tessera-kernel-spin tessera-iso)
bin="$root/build/debug"
tessera=("$bin/host/tessera" --frontend headless --clock 12:00:00)
qemu=("$bin/baremetal/driver/tessera-qemu" --kernel "$bin/baremetal/tessera-kernel.elf"
  --clock 12:00:00)
cd "$out"

# The masked rectangles, as ImageMagick draws them (x0,y0 x1,y1, inclusive).
overlay_box="rectangle 0,0 319,179"
debug_figures="rectangle 382,240 561,299"  # right of the labels, the window dragged to (261, 193)
debug_figures_start="rectangle 482,340 661,399"  # the same, the window where it starts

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

# Every one of the lines must stand in the serial log; the run's name heads the message.
serial_has() {
  local log=$1 name=$2
  shift 2
  for line in "$@"; do
    grep -qF "$line" "$log" || fail "$name: no '$line' on serial"
  done
}

# The pixels of the area WxH+X+Y in two pictures: "same" or "differ" is wanted, else the message.
area_compare() {
  local wanted=$1 area=$2 a=$3 b=$4 message=$5 differ
  convert "$a" -crop "$area" "area-a.png" && convert "$b" -crop "$area" "area-b.png" ||
    fail "$message: cannot cut $area out of $a and $b"
  differ=$(compare -metric AE area-a.png area-b.png null: 2>&1 || true)
  [[ $differ =~ ^[0-9]+$ ]] || fail "$message: compare failed: $differ"
  if [ "$differ" = 0 ]; then [ "$wanted" = same ] || fail "$message"; fi
  if [ "$differ" != 0 ]; then [ "$wanted" = differ ] || fail "$message"; fi
}

"${tessera[@]}" --screenshot first-hosted.png
"${qemu[@]}" --screenshot first-qemu.png --serial first.log || fail "first frame: QEMU run failed"
same_outside first-hosted.png first-qemu.png first-frame "$overlay_box"

script="$root/tests/baremetal/desktop.script"
"${tessera[@]}" --script "$script" --screenshot script-hosted.png || fail "script: headless failed"
"${qemu[@]}" --script "$script" --screenshot script-qemu.png --serial script.log ||
  fail "script: QEMU run failed (status $?)"
same_outside script-hosted.png script-qemu.png script "$overlay_box" "$debug_figures"

# Other display devices and machines, the same script and the same screen.
"${qemu[@]}" --display bochs --script "$script" --screenshot bochs-qemu.png --serial bochs.log ||
  fail "bochs-display: QEMU run failed (status $?)"
grep -q "display: bochs-display, registers at" bochs.log || fail "bochs-display: not found on PCI"
same_outside script-hosted.png bochs-qemu.png bochs "$overlay_box" "$debug_figures"
"${qemu[@]}" --machine-type q35 --memory 8G --script "$script" --screenshot q35-qemu.png \
  --serial q35.log || fail "q35 with 8 GiB: QEMU run failed (status $?)"
same_outside script-hosted.png q35-qemu.png q35 "$overlay_box" "$debug_figures"
free=$(sed -n 's/.*memory: \([0-9]*\) pages free.*/\1/p' q35.log)
[ "${free:-0}" -gt 1048576 ] || fail "q35 with 8 GiB: only ${free:-no} pages free, none above 4 GiB"
for size in 64M 16G; do
  "${qemu[@]}" --memory $size --screenshot "memory-$size.png" --serial "memory-$size.log" ||
    fail "-m $size: no first frame (status $?)"
done

# A width the standard VGA rounds down: the run goes on at the real size, with its own wallpaper.
"${tessera[@]}" --size 1360x768 --screenshot rounded-hosted.png
"${qemu[@]}" --size 1366x768 --screenshot rounded-qemu.png --serial rounded.log ||
  fail "1366x768: QEMU run failed (status $?)"
grep -q "1366 is not a multiple of 8; the screen is 1360 wide" rounded.log ||
  fail "1366x768: the rounded width is not reported"
grep -q "storage: the built-in wallpaper at 1360x768" rounded.log ||
  fail "1366x768: the kernel made no wallpaper at the real size"
same_outside rounded-hosted.png rounded-qemu.png rounded "$overlay_box"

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
serial_has fault.log "fault build" "fault: vector 14 (page fault), error code 0x0, task 3" \
  "rip 0x" "cr2 0x0" "r15 0x" "fault: ending task 3, the system goes on" "first frame composed" \
  "fault: the stack of task 4 ran into its guard page" "fault: ending task 4, the system goes on"
[ "$(grep -c "bare-metal kernel starting" fault.log)" = 1 ] || fail "fault build: the kernel restarted"

# The system's own overflow: the report, then a halt; QEMU (with -no-reboot) is still running a
# second after the halt was reported, so the CPU did not reset.
qemu-system-x86_64 -machine pc -accel tcg -m 256M -display none -nic none -no-reboot \
  -kernel "$bin/baremetal/tessera-kernel-overflow.elf" -serial file:overflow.log 2>/dev/null &
overflow_qemu=$!
for _ in $(seq 60); do
  grep -qF "fault: halted" overflow.log 2>/dev/null && break
  sleep 0.5
done
sleep 1
kill -0 $overflow_qemu 2>/dev/null || fail "overflow build: QEMU ended by itself: a reset"
kill $overflow_qemu && wait $overflow_qemu 2>/dev/null || true
serial_has overflow.log "overflow build" "fault: the stack of task 1 ran into its guard page" \
  "fault: halted"
[ "$(grep -c "bare-metal kernel starting" overflow.log)" = 1 ] || fail "overflow build: restarted"

# The same script through the GRUB image, which gets step and clock= through QEMU's fw_cfg.
for machine in "bios std" "uefi std" "uefi virtio"; do
  read -r firmware display <<<"$machine"
  name="iso-$firmware-$display"
  "$bin/baremetal/driver/tessera-qemu" --firmware "$firmware" --display "$display" \
    --iso "$bin/baremetal/tessera.iso" --clock 12:00:00 --script "$script" --screenshot "$name.png" \
    --serial "$name.log" || fail "$name: QEMU run failed"
  same_outside script-hosted.png "$name.png" "$name" "$overlay_box" "$debug_figures"
done

"${qemu[@]}" --ps2 off --screenshot no-ps2.png --serial no-ps2.log || fail "no PS/2: QEMU run failed"
serial_has no-ps2.log "no PS/2" "ps2: no PS/2 controller" "first frame composed"

# The spin program starts after the first frame, as task 3, its window above the debug window.
"$bin/baremetal/driver/tessera-qemu" --kernel "$bin/baremetal/tessera-kernel-spin.elf" \
  --script "$root/tests/baremetal/spin.script" --serial spin.log || fail "spin build: QEMU run failed"
area_compare differ 202x102+661+593 spin-start.png spin-dragged.png \
  "spin build: the pointer did not drag the window of the program that computes"
area_compare differ 80x20+470+338 spin-dragged.png spin-later.png \
  "spin build: the debug window's seconds stood still beside the program that computes"
grep -qF "tasks: task 3 did not end when closed; the kernel ends it" spin.log ||
  fail "spin build: closing its window did not end the program that computes"
area_compare same 256x22+256+746 first-qemu.png spin-closed.png \
  "spin build: the taskbar still has an entry for the program that was closed"

# USB input. The same desktop script over a USB keyboard and mouse, then over a USB tablet, with no
# PS/2 controller, and over PS/2 keys with a USB tablet beside them: the PS/2 run's screen.
for setup in "usb mouse" "usb tablet" "ps2 tablet"; do
  name=${setup/ /-}
  "${qemu[@]}" --input ${setup% *} --pointer ${setup#* } --script "$script" --screenshot $name.png \
    --serial $name.log || fail "$setup: QEMU run failed (status $?)"
  same_outside script-qemu.png $name.png $name "$overlay_box" "$debug_figures"
done
for name in usb-mouse usb-tablet; do
  grep -q "ps2: no PS/2 controller" $name.log || fail "$name: a PS/2 controller answered"
done
grep -q "ps2: keyboard and mouse on" ps2-tablet.log || fail "ps2-tablet: no PS/2 devices"
grep -q "usb: port [0-9]*: tablet in slot" usb-tablet.log || fail "the tablet was not set up"

# Tablet moves land where the hosted kernel puts the pointer, corners included.
points=("517 389" "1023 767" "333 600" "0 767" "1023 0")
printf 'frames 1\n' >tablet.script
for at in "${points[@]}"; do
  printf 'move %s\nframes 2\nscreenshot tablet-%s.png\n' "$at" "${at/ /-}" >>tablet.script
done
"${tessera[@]}" --script tablet.script || fail "tablet: headless failed"
for at in "${points[@]}"; do mv "tablet-${at/ /-}.png" "tablet-hosted-${at/ /-}.png"; done
"${qemu[@]}" --input usb --pointer tablet --script tablet.script --serial tablet.log ||
  fail "tablet: QEMU run failed (status $?)"
for at in "${points[@]}"; do
  same_outside "tablet-hosted-${at/ /-}.png" "tablet-${at/ /-}.png" "tablet-${at/ /-}" \
    "$overlay_box" "$debug_figures_start"
done

# Hot-plug: a second keyboard comes after the first frame; QEMU hands keys to the newest keyboard,
# so the console's "hi" comes from it. Its removal is seen and frames go on.
printf 'frames 1\nkey 92\nframes 3\nkey 104\nkey 105\nframes 6\nscreenshot plug-%s.png\n' \
  hosted >plug-hosted.script
sed 's/plug-hosted/plug-qemu/' plug-hosted.script >plug-qemu.script
"${tessera[@]}" --script plug-hosted.script || fail "plug: headless failed"
"${qemu[@]}" --input usb --plug usb-kbd --script plug-qemu.script --serial plug.log ||
  fail "plug: QEMU run failed or stopped after the removal (status $?)"
[ "$(grep -c "usb: port [0-9]*: keyboard in slot" plug.log)" = 2 ] ||
  fail "plug: the plugged keyboard was not set up"
grep -q "usb: the device on port [0-9]* (slot [0-9]*) was removed" plug.log ||
  fail "plug: the removal was not seen"
same_outside plug-hosted.png plug-qemu.png plug "$overlay_box"

# Key repeat: "a" held for 1010 ms in the console. The kernel says how long it saw the key held
# and how often it repeated, which must be once 500 ms after the press, then every 33 ms; the
# console must show the key once more than that, as the hosted kernel shows that many typed keys.
# The kernel's clock is calibrated at boot against the PIT, which on a busy host can be off by a
# third: the held time is only checked to be between 500 ms and 2 s.
printf 'frames 1\nkey 92\nframes 3\nkey 97\nframes 100\n' >hold.script
"${qemu[@]}" --input usb --hold 97:1010 --script hold.script --screenshot hold.png \
  --serial hold.log || fail "hold: QEMU run failed (status $?)"
read -r held repeats < <(sed -n 's/.*usb: a key held \([0-9]*\) ms repeated \([0-9]*\) times.*/\1 \2/p' hold.log) || true
[ -n "${held:-}" ] || fail "hold: the kernel saw no key repeat"
[ "$held" -ge 500 ] && [ "$held" -le 2000 ] || fail "hold: the key was held $held ms by the kernel's clock"
[ "$repeats" = $(((held - 500) / 33 + 1)) ] || fail "hold: $repeats repeats in $held ms"
printf 'frames 1\nkey 92\nframes 3\n' >typed.script
for _ in $(seq $((repeats + 1))); do printf 'key 97\n' >>typed.script; done
"${tessera[@]}" --script typed.script --frames 100 --screenshot typed.png || fail "hold: headless failed"
convert hold.png -crop 480x30+272+275 +repage hold-line.png
convert typed.png -crop 480x30+272+275 +repage typed-line.png
same_outside typed-line.png hold-line.png hold
echo "test-baremetal: a key held $held ms typed itself $((repeats + 1)) times"
echo "test-baremetal: passed"
