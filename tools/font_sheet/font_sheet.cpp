// Draws every printable character of both fonts through text_draw, at 1:1 and enlarged 4:1, into
// a PNG: the picture to look at after remaking the font atlas.
//
// Usage: font_sheet OUTPUT.png   (cmake --build BUILD --target font_sheet_update writes
// docs/fonts.png)
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "draw/text.h"

using namespace tessera;

namespace {

constexpr uint64_t SHEET_WIDTH = 420;
constexpr uint64_t LINE_HEIGHT = 20;
constexpr uint64_t MARGIN = 6;
constexpr uint64_t ZOOM = 4;
constexpr uint32_t BACKGROUND = 0xFF282828;
constexpr uint32_t INK = 0xFFF0F0F0;

struct sheet {
  uint64_t width;
  uint64_t height;
  std::vector<uint32_t> pixels;
};

std::string printable_range(int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(c);
  return text;
}

// The lines of the 1:1 sheet, each drawn in both fonts.
std::vector<std::string> sheet_lines() {
  return {printable_range(32, 79), printable_range(80, 126),
          "The quick brown fox jumps over the lazy dog.", "build: v0.2051 x86_64, 10:45:44",
          "microtime [u] 1234567   Open  Save  Quit"};
}

sheet sheet_draw() {
  std::vector<std::string> lines = sheet_lines();
  sheet out{SHEET_WIDTH, MARGIN * 2 + LINE_HEIGHT * lines.size() * 2, {}};
  out.pixels.assign(out.width * out.height, BACKGROUND);
  uint64_t y = MARGIN;
  for (uint8_t font : {FONT_FIXED, FONT_DEFAULT}) {
    for (const std::string& line : lines) {
      text_draw(font, reinterpret_cast<const uint8_t*>(line.data()), line.size(), INK,
                &out.pixels[y * out.width + MARGIN], out.width, TEXT_ALIGN_LEFT);
      y += LINE_HEIGHT;
    }
  }
  return out;
}

// The 1:1 sheet on top, the same enlarged ZOOM times below it.
sheet sheet_with_zoom(const sheet& small) {
  sheet out{small.width * ZOOM, small.height * (ZOOM + 1), {}};
  out.pixels.assign(out.width * out.height, BACKGROUND);
  for (uint64_t y = 0; y < small.height; ++y) {
    for (uint64_t x = 0; x < small.width; ++x) {
      out.pixels[y * out.width + x] = small.pixels[y * small.width + x];
    }
  }
  for (uint64_t y = 0; y < small.height * ZOOM; ++y) {
    for (uint64_t x = 0; x < out.width; ++x) {
      out.pixels[(small.height + y) * out.width + x] =
          small.pixels[(y / ZOOM) * small.width + x / ZOOM];
    }
  }
  return out;
}

bool sheet_write(const sheet& image, const char* path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words, little-endian
  if (png_image_write_to_file(&png, path, 0, image.pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "font_sheet: cannot write %s: %s\n", path, png.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: font_sheet OUTPUT.png\n");
    return 2;
  }
  return sheet_write(sheet_with_zoom(sheet_draw()), argv[1]) ? 0 : 1;
}
