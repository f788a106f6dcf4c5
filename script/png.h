// Writing PNG files of 0xAARRGGBB pixels, for screenshots and interface previews.
#pragma once

#include <cstdint>

// Writes width x height pixels (row after row, stride width) to `path`. keep_alpha false writes
// opaque colours (the alpha bytes are not looked at). On failure prints one line on stderr and
// returns false.
bool png_write(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height,
               bool keep_alpha);
