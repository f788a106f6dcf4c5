// TGA decoding of the built-in 1920 x 1080 wallpaper, run-length encoded at 24 bits (type 10, as
// the hosted kernel ships it) and uncompressed at 32 bits (type 2), by tga_decode and by
// stb_image from the same bytes. stb_image allocates its result and returns RGBA bytes; ours
// writes 0xAARRGGBB pixels into a buffer the caller owns, so its figure has no allocation in it.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <vector>

#include "assets/files.h"
#include "draw/tga.h"

using namespace tessera;

namespace {

constexpr uint16_t WALLPAPER_WIDTH = 1920;
constexpr uint16_t WALLPAPER_HEIGHT = 1080;
constexpr uint64_t WALLPAPER_PIXELS = uint64_t(WALLPAPER_WIDTH) * WALLPAPER_HEIGHT;

using tga_file_maker = std::vector<uint8_t> (*)();

std::vector<uint8_t> wallpaper_type_10() {
  return assets_wallpaper_tga(WALLPAPER_WIDTH, WALLPAPER_HEIGHT);
}

std::vector<uint8_t> wallpaper_type_2() {
  std::vector<uint32_t> pixels(WALLPAPER_PIXELS);
  for (uint32_t y = 0; y < WALLPAPER_HEIGHT; y++) {
    for (uint32_t x = 0; x < WALLPAPER_WIDTH; x++) {
      pixels[uint64_t(y) * WALLPAPER_WIDTH + x] =
          assets_wallpaper_pixel(x, y, WALLPAPER_WIDTH, WALLPAPER_HEIGHT);
    }
  }
  return tga_write_raw32(pixels, WALLPAPER_WIDTH, WALLPAPER_HEIGHT);
}

// Items are pixels decoded, bytes are file bytes read; the file's size is a counter of its own.
void tga_counters(benchmark::State& state, uint64_t file_bytes) {
  state.SetItemsProcessed(int64_t(uint64_t(state.iterations()) * WALLPAPER_PIXELS));
  state.SetBytesProcessed(int64_t(uint64_t(state.iterations()) * file_bytes));
  state.counters["file_bytes"] = double(file_bytes);
}

void tga_ours(benchmark::State& state, tga_file_maker make) {
  std::vector<uint8_t> file = make();
  std::vector<uint32_t> pixels(WALLPAPER_PIXELS);
  for (auto _ : state) {
    if (!tga_decode(file.data(), pixels.data(), file.size())) {
      state.SkipWithError("tga_decode rejected the wallpaper");
      break;
    }
    benchmark::ClobberMemory();
  }
  tga_counters(state, file.size());
}

void tga_stb_image(benchmark::State& state, tga_file_maker make) {
  std::vector<uint8_t> file = make();
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
    if (!pixels) {
      state.SkipWithError("stb_image rejected the wallpaper");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  tga_counters(state, file.size());
}

}  // namespace

BENCHMARK_CAPTURE(tga_ours, type_10, wallpaper_type_10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tga_stb_image, type_10, wallpaper_type_10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tga_ours, type_2, wallpaper_type_2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tga_stb_image, type_2, wallpaper_type_2)->Unit(benchmark::kMillisecond);
