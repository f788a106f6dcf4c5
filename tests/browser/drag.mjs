// Drives tessera's browser page in headless Chromium, as a person would: waits for the desktop
// with the debug window, drags the window by its header, and checks on screenshots of the
// page's canvas that the window left its old place for the new one.
// Usage: node drag.mjs URL OUTPUT_DIR   (exit 0: passed; screenshots go to OUTPUT_DIR)
import { chromium } from "playwright-core";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { decodePng, headerTop, isHeader, pixel } from "./screen.mjs";

const [url, outputDir] = process.argv.slice(2);
const DRAG = { x: 200, y: 120 };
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

const profile = mkdtempSync(join(tmpdir(), "tessera-chromium-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  viewport: { width: 1280, height: 900 },
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(url, { timeout: 20000 });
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

  let after, atNew, atOld;
  const moved = Date.now() + 10000;
  do {
    await page.waitForTimeout(250);
    after = await shoot(page, "after.png");
    atNew = isHeader(after, newPlace.x, newPlace.y);
    atOld = isHeader(after, oldPlace.x, oldPlace.y);
  } while (!(atNew && !atOld) && Date.now() < moved);
  if (!atNew) fail(`no header at the new place ${newPlace.x},${newPlace.y}`);
  if (atOld) fail(`the header is still at ${oldPlace.x},${oldPlace.y}`);
  console.log(`browser test: window dragged from ${grab.x},${grab.y} to ${drop.x},${drop.y}`);
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
