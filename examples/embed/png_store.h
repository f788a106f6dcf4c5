// Writing a screen to a PNG file without a compression library: the image data goes into stored
// (uncompressed) deflate blocks, which every PNG reader accepts.
#pragma once

#include <cstdint>

// Writes width x height pixels 0xAARRGGBB (row after row) as an opaque RGB PNG; false when the
// file cannot be written.
bool png_store(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height);
