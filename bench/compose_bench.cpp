// Composition of a full-screen translucent window over the wallpaper, as the compositor does it:
// one dirty zone of the whole screen split into its two pieces and blended into the double
// buffer, without the flush. Its peer is span_pixman_over/translucent/rows:1080, pixman's OVER
// of the window alone on a screen of the same size.
#include <benchmark/benchmark.h>

#include <random>

#include "core/stores.h"
#include "draw/blend.h"
#include "tessera.h"

using namespace tessera;

namespace {

constexpr uint16_t COMPOSE_WIDTH = 1920;
constexpr uint16_t COMPOSE_HEIGHT = 1080;
constexpr uint32_t COMPOSE_SEED = 20261216;

// A visible screen-sized object whose pixels are random colours with the alpha of `alpha_of`.
object* compose_layer(std::mt19937& random, uint32_t (*alpha_of)(uint32_t)) {
  object* o = object_with_pixels(0, 0, COMPOSE_WIDTH, COMPOSE_HEIGHT, OBJECT_FLAG_VISIBLE);
  for (uint64_t i = 0; i < uint64_t(COMPOSE_WIDTH) * COMPOSE_HEIGHT; i++) {
    uint32_t value = uint32_t(random());
    o->base_address[i] = alpha_of(value) << 24 | (value & 0x00FFFFFF);
  }
  return o;
}

uint32_t alpha_opaque(uint32_t) {
  return 0xFF;
}
uint32_t alpha_translucent(uint32_t value) {
  return 1 + (value >> 24) % 254;
}

// Items are the window's pixels, as for pixman's OVER of it.
void compose_translucent_window(benchmark::State& state) {
  // The stores and the span as start-up leaves them, with the screen's size set.
  blend_span_select();
  stores_start(COMPOSE_WIDTH, COMPOSE_HEIGHT);
  std::mt19937 random(COMPOSE_SEED);
  compose_layer(random, alpha_opaque);
  compose_layer(random, alpha_translucent);
  for (auto _ : state) {
    zone_insert(0, 0, COMPOSE_WIDTH, COMPOSE_HEIGHT, nullptr);
    zone_fill();
    zone_compose();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(uint64_t(state.iterations()) * COMPOSE_WIDTH * COMPOSE_HEIGHT));
}

}  // namespace

BENCHMARK(compose_translucent_window)->Unit(benchmark::kMicrosecond);
