// text_draw of one 52-character line, as long as a window title or a line of the console, in
// the fixed and in the proportional font, onto opaque pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "draw/text.h"

using namespace tessera;

namespace {

constexpr char TEXT_LINE[] = "Pack my box with five dozen liquor jugs, 0123456789.";
constexpr uint64_t TEXT_LENGTH = sizeof TEXT_LINE - 1;
static_assert(TEXT_LENGTH == 52);

constexpr uint64_t TEXT_TARGET_WIDTH = 1920;  // a screen-wide buffer, 16 rows high
constexpr uint32_t TEXT_BACKGROUND = 0xFF202830;
constexpr uint32_t TEXT_COLOR = 0xFFF0F0F0;

// Items are characters; bytes are those of the 16-row box the text covers.
void text_line(benchmark::State& state, uint8_t font) {
  std::vector<uint32_t> target(TEXT_TARGET_WIDTH * FONT_ATLAS_ROWS, TEXT_BACKGROUND);
  const auto* text = reinterpret_cast<const uint8_t*>(TEXT_LINE);
  uint64_t width = 0;
  for (auto _ : state) {
    width = text_draw(font, text, TEXT_LENGTH, TEXT_COLOR, target.data(), TEXT_TARGET_WIDTH,
                      TEXT_ALIGN_LEFT);
    benchmark::ClobberMemory();
  }
  if (width == 0) state.SkipWithError("text_draw drew nothing");
  state.SetItemsProcessed(int64_t(uint64_t(state.iterations()) * TEXT_LENGTH));
  state.SetBytesProcessed(int64_t(uint64_t(state.iterations()) * width * FONT_ATLAS_ROWS * 4));
  state.counters["width"] = double(width);
}

}  // namespace

BENCHMARK_CAPTURE(text_line, fixed, FONT_FIXED);
BENCHMARK_CAPTURE(text_line, default, FONT_DEFAULT);
