// The box blur: every pixel becomes the plain average of a 2r x 2r window around it, channel by
// channel, alpha included. It costs width x height x 4r^2 additions and one scratch image.
#include "draw/blur.h"

#include "kernel/kernel_interface.h"

namespace {

// The window reaches r pixels up and left of the pixel but only r - 1 down and right.
struct blur_span {
  uint64_t first;
  uint64_t end;  // one past the last
};

blur_span blur_window(uint64_t at, uint8_t radius, uint64_t size) {
  uint64_t first = at >= radius ? at - radius : 0;
  uint64_t end = at + radius < size ? at + radius : size;
  return {first, end};
}

// The window's average, rounded down per channel; the window holds the pixel itself (r >= 1).
uint32_t blur_pixel(const uint32_t* pixels, uint64_t width, blur_span rows, blur_span columns) {
  uint64_t sums[4] = {};
  for (uint64_t y = rows.first; y < rows.end; ++y) {
    for (uint64_t x = columns.first; x < columns.end; ++x) {
      uint32_t pixel = pixels[y * width + x];
      for (uint32_t channel = 0; channel < 4; ++channel)
        sums[channel] += (pixel >> (8 * channel)) & 0xFF;
    }
  }
  uint64_t count = (rows.end - rows.first) * (columns.end - columns.first);
  uint32_t average = 0;
  for (uint32_t channel = 0; channel < 4; ++channel) {
    average |= static_cast<uint32_t>(sums[channel] / count) << (8 * channel);
  }
  return average;
}

}  // namespace

// Radius 0 has an empty window and no average: the image is left untouched (the scratch pages
// would otherwise replace it with zeros). An image whose size in bytes does not fit 64 bits, or
// whose scratch pages the kernel cannot give, is left untouched too.
uint64_t image_blur(uint32_t* pixels, uint8_t radius, uint64_t width, uint64_t height) {
  constexpr uint64_t largest_count = (UINT64_MAX - (PAGE_BYTES - 1)) / sizeof(uint32_t);
  if (radius == 0 || (height != 0 && width > largest_count / height)) return 0;
  uint64_t count = width * height;
  uint64_t pages = pages_for_bytes(count * sizeof(uint32_t));
  auto* scratch = static_cast<uint32_t*>(kernel->memory_alloc_page(pages));
  if (scratch == nullptr) return 0;
  for (uint64_t y = 0; y < height; ++y) {
    blur_span rows = blur_window(y, radius, height);
    for (uint64_t x = 0; x < width; ++x) {
      scratch[y * width + x] = blur_pixel(pixels, width, rows, blur_window(x, radius, width));
    }
  }
  if (count != 0) __builtin_memcpy(pixels, scratch, count * sizeof(uint32_t));
  return kernel->memory_release_page(scratch, pages);
}
