// Drives tessera's browser page in headless Chromium, as a person would: waits for the desktop
// with the debug window, drags the window by its header, and checks on screenshots of the
// page's canvas that the window left its old place for the new one. Then drags it again with a
// press that arrives together with a jump of the pointer, in one VNC pointer message, as viewers
// of absolute devices send it: the window must still follow the pointer from where it was
// grabbed.
// With a password, it is typed into the page's password field first; the page may come over
// https with a self-signed certificate.
// Usage: node drag.mjs URL OUTPUT_DIR [PASSWORD]   (exit 0: passed; screenshots go to OUTPUT_DIR)
import { chromium } from "playwright-core";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { decodePng, headerTop, isHeader, pixel } from "./screen.mjs";

const [url, outputDir, password] = process.argv.slice(2);
const DRAG = { x: 200, y: 120 };
const JUMP_DRAG = { x: -150, y: 90 };  // the second drag, after the press with a jump
const AWAY = { x: 0, y: 200 };         // where the pointer rests before it jumps back to the header
const CURSOR_CLEARANCE = 12;
const DESKTOP_WAIT_MS = 30000;

// The canvas as the browser shows it.
async function shoot(page, file) {
  return decodePng(await page.locator("#screen canvas").screenshot({ path: join(outputDir, file) }));
}

function fail(message) {
  console.error(`browser test: ${message} (screenshots in ${outputDir})`);
  process.exit(1);
}

// Waits until the screenshot shows the header at `place` and no longer at `left`.
async function expectMoved(page, file, place, left) {
  let shot, atNew, atOld;
  const deadline = Date.now() + 10000;
  do {
    await page.waitForTimeout(250);
    shot = await shoot(page, file);
    atNew = isHeader(shot, place.x, place.y);
    atOld = isHeader(shot, left.x, left.y);
  } while (!(atNew && !atOld) && Date.now() < deadline);
  if (!atNew) fail(`no header at the new place ${place.x},${place.y} (${file})`);
  if (atOld) fail(`the header is still at ${left.x},${left.y} (${file})`);
}

// A mouse event on the canvas at page coordinates, with the left button down from mousedown on:
// noVNC sends it as one pointer message carrying both the position and the buttons.
async function canvasMouse(page, type, x, y) {
  await page.locator("#screen canvas").dispatchEvent(type, {
    clientX: x, clientY: y, button: 0, buttons: type === "mouseup" ? 0 : 1, bubbles: true,
  });
}

const profile = mkdtempSync(join(tmpdir(), "tessera-chromium-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  viewport: { width: 1280, height: 900 },
  ignoreHTTPSErrors: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(url, { timeout: 20000 });
  if (password !== undefined) {
    await page.waitForSelector("body[data-state=password]", { timeout: 20000 });
    await page.fill("#password", password);
    await page.click("#login button");
    console.log("browser test: the page asked for the password");
  }
  await page.waitForSelector("body[data-state=connected]", { timeout: 20000 });

  let before, top = -1;
  const deadline = Date.now() + DESKTOP_WAIT_MS;
  while (top < 0 && Date.now() < deadline) {
    await page.waitForTimeout(250);
    before = await shoot(page, "before.png");
    top = headerTop(before);
  }
  if (top < 0) fail("no window header in the middle of the screen");
  if (pixel(before, 4, 4).every((v) => v === 0)) fail("the desktop is black");

  // The header is looked at left of the pointer, where the cursor object does not cover it.
  const grab = { x: before.width >> 1, y: top + 8 };
  const drop = { x: grab.x + DRAG.x, y: grab.y + DRAG.y };
  const oldPlace = { x: grab.x - CURSOR_CLEARANCE, y: grab.y };
  const newPlace = { x: drop.x - CURSOR_CLEARANCE, y: drop.y };
  if (isHeader(before, newPlace.x, newPlace.y)) fail("the place to drag to shows a header already");

  const box = await page.locator("#screen canvas").boundingBox();
  await page.mouse.move(box.x + grab.x, box.y + grab.y);
  await page.mouse.down();
  await page.mouse.move(box.x + drop.x, box.y + drop.y, { steps: 12 });
  await page.mouse.up();

  await expectMoved(page, "after.png", newPlace, oldPlace);
  console.log(`browser test: window dragged from ${grab.x},${grab.y} to ${drop.x},${drop.y}`);

  // The pointer rests away from the window; then one message brings it back to the header with
  // the button down (a mousedown without a mousemove before it), and the drag goes on from there.
  const away = { x: drop.x + AWAY.x, y: drop.y + AWAY.y };
  const jumpDrop = { x: drop.x + JUMP_DRAG.x, y: drop.y + JUMP_DRAG.y };
  await page.mouse.move(box.x + away.x, box.y + away.y);
  await page.waitForTimeout(500);
  await canvasMouse(page, "mousedown", box.x + drop.x, box.y + drop.y);
  await page.waitForTimeout(200);
  for (let step = 1; step <= 8; step++) {
    const x = drop.x + (JUMP_DRAG.x * step) / 8, y = drop.y + (JUMP_DRAG.y * step) / 8;
    await canvasMouse(page, "mousemove", box.x + x, box.y + y);
    await page.waitForTimeout(50);
  }
  await canvasMouse(page, "mouseup", box.x + jumpDrop.x, box.y + jumpDrop.y);
  const jumpPlace = { x: jumpDrop.x - CURSOR_CLEARANCE, y: jumpDrop.y };
  await expectMoved(page, "after-jump.png", jumpPlace, newPlace);
  console.log(`browser test: press with a jump from ${away.x},${away.y} dragged the window to ` +
              `${jumpDrop.x},${jumpDrop.y}`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
