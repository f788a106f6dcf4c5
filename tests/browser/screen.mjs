// Reading screenshots of tessera's screen, shared by the browser and the SDL tests: a PNG
// decoder for what Chromium, ImageMagick and tessera write (8-bit RGB or RGBA, not
// interlaced), done with node's own zlib, and the search for the debug window's header.
import { inflateSync } from "node:zlib";

const CHANNELS = { 2: 3, 6: 4 };  // PNG colour type -> bytes per pixel

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the per-row filters in place; `raw` holds each row's filter byte before its bytes.
function unfilter(raw, height, stride, step) {
  const out = new Uint8Array(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= step ? out[y * stride + x - step] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= step && y > 0 ? out[(y - 1) * stride + x - step] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      out[y * stride + x] = (row[x] + predictor) & 255;
    }
  }
  return out;
}

export function decodePng(buffer) {
  let offset = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("ascii", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = CHANNELS[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error("unexpected PNG format");
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const pixels = unfilter(inflateSync(Buffer.concat(data)), height, width * channels, channels);
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 3; k++) rgba[i * 4 + k] = pixels[i * channels + k];
    rgba[i * 4 + 3] = channels === 4 ? pixels[i * channels + 3] : 255;
  }
  return { width, height, data: rgba };
}

export function pixel(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return Array.from(shot.data.subarray(i, i + 3));
}

export const HEADER = [40, 40, 40];  // 0xFF282828: the header band and menu bar of every window

export const isHeader = (shot, x, y) => pixel(shot, x, y).every((v, i) => v === HEADER[i]);

// The debug window is centred on the screen: going up the middle column from the centre, its
// header band and menu bar are the last run of header colour before the desktop. Returns the
// band's first row, or -1.
export function headerTop(shot) {
  const x = shot.width >> 1;
  let y = shot.height >> 1;
  while (y > 0 && !isHeader(shot, x, y)) y--;
  if (y === 0) return -1;
  while (y > 0 && isHeader(shot, x, y - 1)) y--;
  return y;
}
