// The box blur: every pixel becomes the plain average of a 2r x 2r window around it, channel by
// channel, alpha included. The window's sums slide: per column over the rows (a row entering
// adds, a row leaving subtracts), then along the row over those column sums, so a pixel costs a
// few additions whatever r is. The scratch is exactly the image's own size in pages: one channel
// is blurred at a time, into a plane of one byte a pixel beside the row of column sums.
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

// One channel of an image: the byte at `shift` bits of every pixel.
struct blur_channel {
  const uint32_t* pixels;
  uint64_t width;
  uint32_t shift;
};

// Column sums of one channel: at most 2r x 255 (about 130 000) each, well inside 32 bits.
template <bool ADD>
void sums_row(uint32_t* sums, const blur_channel& image, uint64_t row) {
  const uint32_t* line = image.pixels + row * image.width;
  for (uint64_t x = 0; x < image.width; ++x) {
    uint32_t value = (line[x] >> image.shift) & 0xFF;
    sums[x] = ADD ? sums[x] + value : sums[x] - value;
  }
}

// Division by a window's pixel count d as a multiplication: with m = ceil(2^48 / d), the floor of
// n x m / 2^48 is the floor of n / d while n x (m x d - 2^48) < 2^48, and here n < 255 x d with
// d <= 510 x 510, so that product stays below 2^44. The count changes only near the image's
// edges, so most pixels take one multiplication instead of a division.
constexpr uint32_t BLUR_RECIPROCAL_SHIFT = 48;

uint64_t blur_reciprocal(uint64_t count) {
  return ((uint64_t(1) << BLUR_RECIPROCAL_SHIFT) + count - 1) / count;
}

// The horizontal slide of one output row: the running total of the column sums in the window,
// and the reciprocal of the window's count.
struct blur_slide {
  const uint32_t* sums;
  uint64_t rows;
  uint8_t radius;
  uint64_t width;
  uint32_t total;
  blur_span held;
  uint64_t count;
  uint64_t reciprocal;
};

uint8_t blur_average(uint32_t total, uint64_t reciprocal) {
  return uint8_t((unsigned __int128)total * reciprocal >> BLUR_RECIPROCAL_SHIFT);
}

// Moves the window to column x, near an edge of the row, where its count may change.
uint8_t blur_edge(blur_slide& s, uint64_t x) {
  blur_span window = blur_window(x, s.radius, s.width);
  for (; s.held.end < window.end; ++s.held.end) s.total += s.sums[s.held.end];
  for (; s.held.first < window.first; ++s.held.first) s.total -= s.sums[s.held.first];
  if (s.rows * (window.end - window.first) != s.count) {
    s.count = s.rows * (window.end - window.first);
    s.reciprocal = blur_reciprocal(s.count);
  }
  return blur_average(s.total, s.reciprocal);
}

// One output row of the channel from the column sums of its rows: the averages, rounded down,
// one byte every `step` bytes of `out`. Between the edges the window lies wholly inside the row:
// it slides by one column a step and its count stays (the window at column r was whole already).
void blur_row(const uint32_t* sums, uint64_t rows, uint8_t radius, uint64_t width, uint8_t* out,
              uint64_t step) {
  blur_slide s{sums, rows, radius, width, 0, {0, 0}, 0, 0};
  uint64_t x = 0;
  for (; x < width && x <= radius; ++x) out[x * step] = blur_edge(s, x);
  if (x + radius <= width) {
    for (; x + radius <= width; ++x) {
      s.total += sums[x + radius - 1] - sums[x - radius - 1];
      out[x * step] = blur_average(s.total, s.reciprocal);
    }
    s.held = {x - 1 - radius, x - 1 + radius};
  }
  for (; x < width; ++x) out[x * step] = blur_edge(s, x);
}

// Every row but the last goes to the plane: its input rows may still leave a later window. The
// last row's window holds its sums already, so the last row's input is never read again and its
// output goes into the image at once. The plane is copied back once the channel is done.
void blur_channel_into(uint32_t* pixels, uint8_t radius, uint64_t width, uint64_t height,
                       uint32_t shift, uint32_t* sums, uint8_t* plane) {
  const blur_channel image{pixels, width, shift};
  for (uint64_t x = 0; x < width; ++x) sums[x] = 0;
  blur_span held{0, 0};
  auto* last_row = reinterpret_cast<uint8_t*>(pixels + (height - 1) * width) + shift / 8;
  for (uint64_t y = 0; y < height; ++y) {
    blur_span window = blur_window(y, radius, height);
    for (; held.end < window.end; ++held.end) sums_row<true>(sums, image, held.end);
    for (; held.first < window.first; ++held.first) sums_row<false>(sums, image, held.first);
    bool last = y + 1 == height;
    blur_row(sums, window.end - window.first, radius, width, last ? last_row : plane + y * width,
             last ? sizeof(uint32_t) : 1);
  }
  uint32_t keep = ~(uint32_t(0xFF) << shift);
  for (uint64_t i = 0; i < (height - 1) * width; ++i)
    pixels[i] = (pixels[i] & keep) | uint32_t(plane[i]) << shift;
}

}  // namespace

// Radius 0 has an empty window and no average: the image is left untouched (the scratch pages
// would otherwise replace it with zeros). An image whose size in bytes does not fit 64 bits, or
// whose scratch pages the kernel cannot give, is left untouched too. The scratch holds the
// column sums (4 bytes a column) and a plane of every row but the last (1 byte a pixel):
// width x (height + 3) bytes, never more than the image's width x height x 4.
uint64_t image_blur(uint32_t* pixels, uint8_t radius, uint64_t width, uint64_t height) {
  constexpr uint64_t largest_count = (UINT64_MAX - (PAGE_BYTES - 1)) / sizeof(uint32_t);
  if (radius == 0 || (height != 0 && width > largest_count / height)) return 0;
  uint64_t count = width * height;
  uint64_t pages = pages_for_bytes(count * sizeof(uint32_t));
  auto* scratch = static_cast<uint32_t*>(kernel->memory_alloc_page(pages));
  if (scratch == nullptr) return 0;
  auto* plane = reinterpret_cast<uint8_t*>(scratch + width);
  for (uint32_t shift = 0; count != 0 && shift < 32; shift += 8)
    blur_channel_into(pixels, radius, width, height, shift, scratch, plane);
  return kernel->memory_release_page(scratch, pages);
}

}  // namespace tessera
