#!/usr/bin/env bash
# What a still desktop costs and how fast a move of the pointer reaches the screen, on the two
# live front ends: sdl in an Xvfb display, and vnc with one viewer connected (scripts/idle/
# viewer.py, which asks for each next update at once, as real viewers do). For each it prints
# the CPU share of the whole process (every thread, from /proc/PID/stat) and its wake-ups per
# second (voluntary context switches of every thread, from /proc/PID/task/*/status) over a still
# window, then drives the pointer (xdotool for sdl, the viewer for vnc) and prints the program's
# own figures (TESSERA_LIVE_STATS): the time from a move's arrival to the frame that shows it,
# and for vnc the viewer's: from sending a move to the start of the update that follows it.
# The qemu mode boots the bare-metal kernel (release build) with tessera-qemu, serving VNC that
# nobody watches, and prints QEMU's CPU share and wake-ups, and the guest's timer interrupts per
# second (the kernel's own count of its timer's and the CMOS clock's interrupts, time_interrupt_count,
# read from the guest's memory over QMP at the address its symbol has); IDLE_QEMU_ARGS adds
# options for tessera-qemu, such as "--firmware uefi --iso build/release/baremetal/tessera.iso".
# Opt-in, not part of ./test: the figures depend on the machine and its load.
#
# Usage: scripts/measure-idle.sh [sdl|vnc|qemu]...   (sdl and vnc by default)
# TESSERA_BIN: the tessera to measure (default: the release build's, built here);
# IDLE_WINDOW: seconds of the still window (default 10); IDLE_SIZE: the screen (default 1024x768).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
window=${IDLE_WINDOW:-10}
size=${IDLE_SIZE:-1024x768}
settle=3     # seconds after start-up before the window opens
moves=300    # pointer moves driven, one every 20 ms
frontends=("$@")
[ ${#frontends[@]} -gt 0 ] || frontends=(sdl vnc)

"$root/scripts/deps.sh" "$root/tests/sdl/packages.txt"
tessera=${TESSERA_BIN:-}
if [ -z "$tessera" ] && [[ " ${frontends[*]} " =~ " "(sdl|vnc)" " ]]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tessera >/dev/null)
  tessera="$root/build/release/host/tessera"
fi
[ -z "$tessera" ] || tessera=$(realpath "$tessera")

out=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT

# Waits up to 20 s for the line $2 in the file $1.
wait_line() {
  for _ in $(seq 200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "measure-idle: no '$2' in $1" >&2
  cat "$1" >&2
  return 1
}

# CPU clock ticks of the whole process, and voluntary context switches of all its threads.
sample() {
  local ticks switches
  ticks=$(awk '{print $14 + $15}' "/proc/$1/stat")
  switches=$(cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}')
  echo "$ticks $switches"
}

# Samples process $1 over the still window and prints CPU % and wake-ups per second.
measure_still() {
  local before after hz
  hz=$(getconf CLK_TCK)
  sleep "$settle"
  before=$(sample "$1")
  sleep "$window"
  after=$(sample "$1")
  read -r t0 s0 <<<"$before"
  read -r t1 s1 <<<"$after"
  awk -v t="$((t1 - t0))" -v s="$((s1 - s0))" -v w="$window" -v hz="$hz" -v name="$2" \
    'BEGIN {printf "%s still desktop: %.2f %% of a CPU, %.1f wake-ups/s\n", name, 100 * t / hz / w, s / w}'
}

# Ends tessera $1 with SIGINT and prints its stats line from the file $2.
finish() {
  kill -INT "$1"
  wait "$1" || true
  grep "live stats" "$2" | sed "s/^tessera: live stats:/$3 live stats:/"
}

run_sdl() {
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  DISPLAY=$display TESSERA_LIVE_STATS=1 "$tessera" --frontend sdl --size "$size" \
    >"$out/sdl.out" 2>"$out/sdl.err" &
  local pid=$!
  pids+=("$pid")
  wait_line "$out/sdl.out" "sdl front end"
  measure_still "$pid" sdl
  local path=()
  for i in $(seq "$moves"); do path+=(mousemove $((200 + i % 400)) 300 sleep 0.02); done
  DISPLAY=$display xdotool "${path[@]}"
  finish "$pid" "$out/sdl.err" sdl
}

run_vnc() {
  local port=$((20000 + RANDOM % 20000))
  TESSERA_LIVE_STATS=1 "$tessera" --frontend vnc --size "$size" --vnc-port "$port" \
    >"$out/vnc.out" 2>"$out/vnc.err" &
  local pid=$!
  pids+=("$pid")
  wait_line "$out/vnc.out" "vnc front end"
  python3 "$root/scripts/idle/viewer.py" --port "$port" --still $((settle + window + 1)) \
    --moves "$moves" >"$out/viewer.out" &
  local viewer=$!
  wait_line "$out/viewer.out" ready
  measure_still "$pid" vnc
  wait "$viewer"
  finish "$pid" "$out/vnc.err" vnc
  grep "move to update" "$out/viewer.out" | sed "s/^/vnc viewer: /"
}

# The kernel's time_interrupt_count, read over QMP at the physical address $2 (memory is
# identity-mapped).
timer_interrupts() {
  python3 - "$1" "$2" <<'PYTHON'
import json, socket, sys
connection = socket.socket(socket.AF_UNIX)
connection.settimeout(10)
connection.connect(sys.argv[1])
lines = connection.makefile("rw")
lines.readline()
def execute(command):
    lines.write(json.dumps(command) + "\n")
    lines.flush()
    while True:
        reply = json.loads(lines.readline())
        if "return" in reply or "error" in reply:
            return reply.get("return", "")
execute({"execute": "qmp_capabilities"})
text = execute({"execute": "human-monitor-command",
                "arguments": {"command-line": "xp /1gx 0x" + sys.argv[2]}})
print(int(text.split(":")[1].split()[0], 16))
PYTHON
}

run_qemu() {
  (cd "$root" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target tessera-qemu tessera-kernel tessera-iso >/dev/null)
  local bin="$root/build/release/baremetal" port=$((5900 + RANDOM % 100))
  # shellcheck disable=SC2086 # IDLE_QEMU_ARGS is a list of options
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin/driver/tessera-qemu" --kernel "$bin/tessera-kernel.elf" \
    --vnc-port "$port" --monitor "$out/qmp.sock" --serial "$out/qemu.serial" ${IDLE_QEMU_ARGS:-} \
    >"$out/qemu.out" 2>&1 &
  pids+=($!)
  wait_line "$out/qemu.serial" "first frame composed"
  local qemu counter
  qemu=$(pgrep -P "${pids[-1]}" qemu-system)
  counter=$(nm "$bin/tessera-kernel64" | awk '$3 == "time_interrupt_count" {print $1}')
  sleep "$settle"
  local before after
  before=$(timer_interrupts "$out/qmp.sock" "$counter")
  settle=0 measure_still "$qemu" qemu
  after=$(timer_interrupts "$out/qmp.sock" "$counter")
  awk -v n="$((after - before))" -v w="$window" \
    'BEGIN {printf "qemu still desktop: %.1f guest timer interrupts/s\n", n / w}'
  grep "first frame composed" "$out/qemu.serial" | sed "s/^tessera: /qemu: /"
}

for frontend in "${frontends[@]}"; do
  case $frontend in
    sdl) run_sdl ;;
    vnc) run_vnc ;;
    qemu) run_qemu ;;
    *) echo "usage: $0 [sdl|vnc|qemu]..." >&2 && exit 2 ;;
  esac
done
