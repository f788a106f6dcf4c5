// Compares the root window of the SDL run with the headless run of the same input, where the
// screen does not depend on time. The live run is in real time, the headless runs in virtual
// time, so the taskbar clock, the debug window's running seconds and the statistics overlay's
// figures differ by nature. The overlay (320 x 180, top left) is left out as a whole; everything
// else that changes with time is found by two headless runs that differ only in time (another
// wall clock, 12 s more): each 16 x 16 tile where they differ is left out, with its left and
// right neighbours (a live figure may have more or other digits than either headless one, on the
// same rows). The rest must match exactly, and must be most of the screen.
// Usage: node compare.mjs SDL.png HEADLESS_A.png HEADLESS_B.png
import { readFileSync } from "node:fs";
import { decodePng } from "../browser/screen.mjs";

const OVERLAY = { width: 320, height: 180 };
const TILE = 16;
const COMPARED_AT_LEAST = 0.8;  // of the screen

const [live, a, b] = process.argv.slice(2).map((file) => decodePng(readFileSync(file)));
for (const shot of [a, b]) {
  if (shot.width !== live.width || shot.height !== live.height) {
    console.error(`sdl test: sizes differ: ${live.width}x${live.height}, ${shot.width}x${shot.height}`);
    process.exit(1);
  }
}

const same = (p, q, i) => p.data[i] === q.data[i] && p.data[i + 1] === q.data[i + 1] &&
                          p.data[i + 2] === q.data[i + 2];

const columns = Math.ceil(live.width / TILE);
const timeDependent = new Uint8Array(columns * Math.ceil(live.height / TILE));
for (let y = 0; y < live.height; y++) {
  for (let x = 0; x < live.width; x++) {
    if (!same(a, b, (y * live.width + x) * 4)) timeDependent[(y / TILE | 0) * columns + (x / TILE | 0)] = 1;
  }
}
function masked(x, y) {
  if (x < OVERLAY.width && y < OVERLAY.height) return true;
  const tx = x / TILE | 0, row = (y / TILE | 0) * columns;
  for (let cx = Math.max(tx - 1, 0); cx <= Math.min(tx + 1, columns - 1); cx++) {
    if (timeDependent[row + cx]) return true;
  }
  return false;
}

let compared = 0, differing = 0, first = null;
for (let y = 0; y < live.height; y++) {
  for (let x = 0; x < live.width; x++) {
    if (masked(x, y)) continue;
    compared++;
    const i = (y * live.width + x) * 4;
    if (same(live, a, i)) continue;
    differing++;
    first ??= { x, y, live: Array.from(live.data.subarray(i, i + 3)), headless: Array.from(a.data.subarray(i, i + 3)) };
  }
}
const share = compared / (live.width * live.height);
if (share < COMPARED_AT_LEAST) {
  console.error(`sdl test: only ${(share * 100).toFixed(1)}% of the screen could be compared`);
  process.exit(1);
}
if (differing > 0) {
  console.error(`sdl test: ${differing} pixels differ from the headless run; first at ` +
                `${first.x},${first.y}: live ${first.live}, headless ${first.headless}`);
  process.exit(1);
}
console.log(`sdl test: ${compared} pixels (${(share * 100).toFixed(1)}% of the screen) match the headless run`);
