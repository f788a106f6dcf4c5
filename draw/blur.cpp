// The box blur: every pixel becomes the plain average of a 2r x 2r window around it, channel by
// channel, alpha included. The window's sums slide: per column over the rows (a row entering
// adds, a row leaving subtracts), then along the row over those column sums, so a pixel costs a
// few additions whatever r is. One scratch image and one row of column sums.
#include "draw/blur.h"

#include "kernel/kernel_interface.h"

namespace tessera {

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

// Four channel sums; at most 2r x 2r x 255 (about 66 million), well inside 32 bits.
struct blur_sums {
  uint32_t channel[4];
};

template <bool ADD>
void sums_row(blur_sums* sums, const uint32_t* row, uint64_t width) {
  for (uint64_t x = 0; x < width; ++x) {
    for (uint32_t c = 0; c < 4; ++c) {
      uint32_t value = (row[x] >> (8 * c)) & 0xFF;
      sums[x].channel[c] = ADD ? sums[x].channel[c] + value : sums[x].channel[c] - value;
    }
  }
}

template <bool ADD>
void sums_one(blur_sums& total, const blur_sums& column) {
  for (uint32_t c = 0; c < 4; ++c)
    total.channel[c] =
        ADD ? total.channel[c] + column.channel[c] : total.channel[c] - column.channel[c];
}

// One output row from the column sums of its rows: the averages, rounded down per channel.
void blur_row(const blur_sums* columns, uint64_t rows, uint8_t radius, uint64_t width,
              uint32_t* out) {
  blur_sums total{};
  blur_span held{0, 0};
  for (uint64_t x = 0; x < width; ++x) {
    blur_span window = blur_window(x, radius, width);
    for (; held.end < window.end; ++held.end) sums_one<true>(total, columns[held.end]);
    for (; held.first < window.first; ++held.first) sums_one<false>(total, columns[held.first]);
    uint32_t count = uint32_t(rows * (window.end - window.first));
    uint32_t average = 0;
    for (uint32_t c = 0; c < 4; ++c) average |= (total.channel[c] / count) << (8 * c);
    out[x] = average;
  }
}

void blur_into(const uint32_t* pixels, uint8_t radius, uint64_t width, uint64_t height,
               uint32_t* scratch, blur_sums* columns) {
  for (uint64_t x = 0; x < width; ++x) columns[x] = blur_sums{};
  blur_span held{0, 0};
  for (uint64_t y = 0; y < height; ++y) {
    blur_span window = blur_window(y, radius, height);
    for (; held.end < window.end; ++held.end)
      sums_row<true>(columns, pixels + held.end * width, width);
    for (; held.first < window.first; ++held.first)
      sums_row<false>(columns, pixels + held.first * width, width);
    blur_row(columns, window.end - window.first, radius, width, scratch + y * width);
  }
}

}  // namespace

// Radius 0 has an empty window and no average: the image is left untouched (the scratch pages
// would otherwise replace it with zeros). An image whose size in bytes, with its row of column
// sums, does not fit 64 bits, or whose scratch pages the kernel cannot give, is left untouched too.
uint64_t image_blur(uint32_t* pixels, uint8_t radius, uint64_t width, uint64_t height) {
  // The scratch holds the image (4 bytes a pixel) and a row of sums (16 bytes a column): at most
  // 20 bytes a pixel.
  constexpr uint64_t largest_count = (UINT64_MAX - (PAGE_BYTES - 1)) / 20;
  if (radius == 0 || (height != 0 && width > largest_count / height)) return 0;
  uint64_t count = width * height;
  uint64_t image_bytes = count * sizeof(uint32_t);
  uint64_t pages = pages_for_bytes(image_bytes + (count ? width * sizeof(blur_sums) : 0));
  auto* scratch = static_cast<uint32_t*>(kernel->memory_alloc_page(pages));
  if (scratch == nullptr) return 0;
  if (count != 0) {
    auto* columns = reinterpret_cast<blur_sums*>(scratch + count);
    blur_into(pixels, radius, width, height, scratch, columns);
    __builtin_memcpy(pixels, scratch, image_bytes);
  }
  return kernel->memory_release_page(scratch, pages);
}

}  // namespace tessera
