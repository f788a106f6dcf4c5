// The box blur: exact averages of the 2r x 2r window, truncated per channel, alpha included; the
// scratch pages are given back; radius 0, a failed allocation and an impossible size leave the
// image untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/test_kernel.h"
#include "tessera.h"

using namespace tessera;

namespace {

struct BlurFixture : testing::Test {
  test_kernel& k = test_kernel_start(64, 64);
};

// Independent reference: every window pixel inside the image, channel sums divided down.
std::vector<uint32_t> reference_blur(const std::vector<uint32_t>& in, int r, int width,
                                     int height) {
  std::vector<uint32_t> out(in.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint64_t sum[4] = {}, count = 0;
      for (int wy = y - r; wy < y + r; ++wy) {
        for (int wx = x - r; wx < x + r; ++wx) {
          if (wy < 0 || wx < 0 || wy >= height || wx >= width) continue;
          for (int c = 0; c < 4; ++c) sum[c] += (in[wy * width + wx] >> (8 * c)) & 0xFF;
          ++count;
        }
      }
      uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) pixel |= uint32_t(sum[c] / count) << (8 * c);
      out[y * width + x] = pixel;
    }
  }
  return out;
}

TEST_F(BlurFixture, UniformImageStaysUnchanged) {
  for (uint8_t radius : {1, 2, 5, 255}) {
    std::vector<uint32_t> image(7 * 5, 0x80C0FFEE);
    image_blur(image.data(), radius, 7, 5);
    EXPECT_EQ(image, std::vector<uint32_t>(7 * 5, 0x80C0FFEE)) << int(radius);
  }
  EXPECT_EQ(k.pages_in_use, 0u) << "the scratch pages are given back";
}

TEST_F(BlurFixture, RadiusOneAveragesThePixelWithItsUpperLeftNeighbours) {
  std::vector<uint32_t> image = {0xFF000010, 0xFF000020, 0xFF000030,  //
                                 0xFF000040, 0xFF000050, 0xFF000060};
  EXPECT_EQ(image_blur(image.data(), 1, 3, 2), 1u);  // memory_release_page's result
  EXPECT_EQ(image, (std::vector<uint32_t>{0xFF000010, 0xFF000018, 0xFF000028,  //
                                          0xFF000028, 0xFF000030, 0xFF000040}));
}

TEST_F(BlurFixture, AveragesAreTruncatedPerChannel) {
  std::vector<uint32_t> image = {0xFF000000, 0xFF000001};
  image_blur(image.data(), 1, 2, 1);
  EXPECT_EQ(image, (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
}

TEST_F(BlurFixture, AlphaIsAveragedLikeTheColours) {
  std::vector<uint32_t> image = {0xFFFFFFFF, 0x00000000};
  image_blur(image.data(), 1, 2, 1);
  EXPECT_EQ(image, (std::vector<uint32_t>{0xFFFFFFFF, 0x7F7F7F7F}));
}

TEST_F(BlurFixture, MatchesTheReferenceOnRandomImages) {
  std::mt19937 random(2051);
  for (auto [radius, width, height] :
       {std::tuple{2, 9, 7}, {3, 16, 3}, {1, 1, 10}, {4, 5, 5}, {7, 61, 43}, {255, 300, 20}}) {
    std::vector<uint32_t> image(width * height);
    for (uint32_t& pixel : image) pixel = random();
    std::vector<uint32_t> expected = reference_blur(image, radius, width, height);
    image_blur(image.data(), uint8_t(radius), width, height);
    EXPECT_EQ(image, expected) << radius << " " << width << "x" << height;
  }
  EXPECT_EQ(k.pages_in_use, 0u);
}

// The scratch is the stated figure, (width x height x 4 + 4095) / 4096 pages, taken once: also
// for sizes whose pixels fill their pages exactly, where a row of sums beside them would need a
// page more. Under AddressSanitizer the pages are exactly that large, so a write past them stops
// the test. The result still matches the reference.
TEST_F(BlurFixture, TheScratchIsTheImagesOwnSizeInPages) {
  std::mt19937 random(77);
  std::vector<uint64_t> requests;
  k.before_alloc = [&requests](uint64_t pages) { requests.push_back(pages); };
  for (auto [radius, width, height] : {std::tuple{3, 32, 32},
                                       {1, 1024, 1},
                                       {2, 1, 1024},
                                       {1, 1, 1},
                                       {255, 3, 1},
                                       {5, 64, 64},
                                       {4, 1000, 3},
                                       {2, 7, 5}}) {
    std::vector<uint32_t> image(width * height);
    for (uint32_t& pixel : image) pixel = random();
    std::vector<uint32_t> expected = reference_blur(image, radius, width, height);
    requests.clear();
    image_blur(image.data(), uint8_t(radius), width, height);
    EXPECT_EQ(requests, std::vector<uint64_t>{(uint64_t(width) * height * 4 + 4095) / 4096})
        << width << "x" << height;
    EXPECT_EQ(image, expected) << radius << " " << width << "x" << height;
  }
  EXPECT_EQ(k.pages_in_use, 0u);
}

// Radius 0 has no window and no average: the image is kept as it is (not zeroed).
TEST_F(BlurFixture, RadiusZeroLeavesTheImageUntouched) {
  std::vector<uint32_t> image = {0xFF102030, 0x80405060, 0x00000001};
  image_blur(image.data(), 0, 3, 1);
  EXPECT_EQ(image, (std::vector<uint32_t>{0xFF102030, 0x80405060, 0x00000001}));
  EXPECT_EQ(k.pages_in_use, 0u);
}

TEST_F(BlurFixture, FailedScratchAllocationLeavesTheImageUntouched) {
  k.page_limit = 0;
  std::vector<uint32_t> image = {0xFFFFFFFF, 0x00000000};
  EXPECT_EQ(image_blur(image.data(), 1, 2, 1), 0u);
  EXPECT_EQ(image, (std::vector<uint32_t>{0xFFFFFFFF, 0x00000000}));
}

TEST_F(BlurFixture, EmptyImageTouchesNothing) {
  std::vector<uint32_t> image = {0xFF123456};
  image_blur(image.data(), 1, 0, 5);
  image_blur(image.data(), 1, 5, 0);
  EXPECT_EQ(image[0], 0xFF123456u);
  EXPECT_EQ(k.pages_in_use, 0u);
}

// A size whose byte count does not fit 64 bits is refused before anything is allocated or read.
TEST_F(BlurFixture, OverflowingSizeIsRefused) {
  std::vector<uint32_t> image = {0xFF123456};
  for (auto [width, height] : {std::pair<uint64_t, uint64_t>{uint64_t(1) << 32, uint64_t(1) << 30},
                               {UINT64_MAX, 2},
                               {(UINT64_MAX >> 2) + 1, 1}}) {
    EXPECT_EQ(image_blur(image.data(), 1, width, height), 0u);
    EXPECT_TRUE(k.allocations.empty());
  }
  EXPECT_EQ(image[0], 0xFF123456u);
}

}  // namespace
