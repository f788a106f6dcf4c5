// The system's own images for its two files: "wallpaper.tga", made at any screen size, and
// "cursor.tga". Freestanding (no heap, no C library): the hosted kernel, the bare-metal kernel and
// the QEMU driver make them in memory with these functions, and tessera-assets writes them to a
// directory. Hosted code takes whole files as vectors from assets/files.h.
#pragma once

#include <cstdint>

#include "assets/tga_write.h"

constexpr uint16_t ASSETS_CURSOR_WIDTH = 12;
constexpr uint16_t ASSETS_CURSOR_HEIGHT = 20;

// The wallpaper's pixel (x, y) on a width x height screen, 0xFFRRGGBB.
uint32_t assets_wallpaper_pixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// The cursor's pixel (x, y), 0xAARRGGBB with straight alpha; the tip is pixel (0, 0).
uint32_t assets_cursor_pixel(uint32_t x, uint32_t y);

// The wallpaper as a TGA file run-length encoded at 24 bits (type 10), written to `file`, which
// holds assets_wallpaper_bytes(width, height); `row` holds `width` pixels of scratch. Its length.
uint64_t assets_wallpaper_bytes(uint16_t width, uint16_t height);
uint64_t assets_wallpaper_write(uint8_t* file, uint32_t* row, uint16_t width, uint16_t height);

// The cursor as a TGA file at 32 bits (type 2), exactly ASSETS_CURSOR_BYTES long.
constexpr uint64_t ASSETS_CURSOR_BYTES = tga_raw32_bytes(ASSETS_CURSOR_WIDTH, ASSETS_CURSOR_HEIGHT);
void assets_cursor_write(uint8_t* file);
