// Writes one input sequence twice: as a headless script and as xdotool commands, so that the SDL
// front end under Xvfb and the headless front end get the same moves, clicks and keys. The
// positions come from a headless screenshot of the start (the debug window, centred).
// Usage: node plan.mjs START.png HEADLESS_SCRIPT XDOTOOL_COMMANDS
import { readFileSync, writeFileSync } from "node:fs";
import { decodePng, headerTop } from "../browser/screen.mjs";

const [startFile, scriptFile, xdotoolFile] = process.argv.slice(2);
const start = decodePng(readFileSync(startFile));
const top = headerTop(start);
if (top < 0) {
  console.error("sdl test: no debug window in the middle of the start screen");
  process.exit(1);
}

// [script line, xdotool command]
const move = (x, y) => [`move ${x} ${y}`, `mousemove ${x} ${y}`];
const DOWN = ["down", "mousedown 1"];
const UP = ["up", "mouseup 1"];
const KEY_A = ["key 97", "key a"];  // 'a' types 97
const MOVE_KEY_ON = ["movekey on", "keydown alt"];
const MOVE_KEY_OFF = ["movekey off", "keyup alt"];

const header = { x: start.width >> 1, y: top + 8 };
const body = { x: header.x + 150, y: header.y + 140 };  // in the window after the first drag
const steps = [
  // drag by the header, then a key for the active window
  move(header.x, header.y), DOWN, move(header.x + 150, header.y + 100), UP,
  KEY_A,
  // drag by the body with the move key held
  MOVE_KEY_ON, move(body.x, body.y), DOWN, move(body.x - 250, body.y - 150), UP, MOVE_KEY_OFF,
  // a click on the desktop
  move(100, start.height - 150), DOWN, UP,
];

// The core takes a few iterations per step; the live run gets the same in real time.
writeFileSync(scriptFile, steps.map(([line]) => `${line}\nframes 10\n`).join(""));
writeFileSync(xdotoolFile, steps.map(([, command]) => `${command}\n`).join(""));
