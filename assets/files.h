// Whole files as vectors, for hosted code (the hosted kernel, the QEMU driver, tessera-assets,
// tests and benchmarks): the freestanding writers of assets.h and tga_write.h into buffers sized
// for them.
#pragma once

#include <vector>

#include "assets/assets.h"
#include "assets/tga_write.h"

inline std::vector<uint8_t> assets_wallpaper_tga(uint16_t width, uint16_t height) {
  std::vector<uint8_t> file(assets_wallpaper_bytes(width, height));
  std::vector<uint32_t> row(width);
  file.resize(assets_wallpaper_write(file.data(), row.data(), width, height));
  return file;
}

inline std::vector<uint8_t> assets_cursor_tga() {
  std::vector<uint8_t> file(ASSETS_CURSOR_BYTES);
  assets_cursor_write(file.data());
  return file;
}

inline std::vector<uint8_t> tga_write_rle24(const std::vector<uint32_t>& pixels, uint16_t width,
                                            uint16_t height) {
  std::vector<uint8_t> file(tga_rle24_bytes(width, height));
  file.resize(tga_rle24_write(file.data(), pixels.data(), width, height));
  return file;
}

inline std::vector<uint8_t> tga_write_raw32(const std::vector<uint32_t>& pixels, uint16_t width,
                                            uint16_t height) {
  std::vector<uint8_t> file(tga_raw32_bytes(width, height));
  tga_raw32_write(file.data(), pixels.data(), width, height);
  return file;
}
