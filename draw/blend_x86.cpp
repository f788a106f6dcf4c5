// The SSE2 and AVX2 composition spans and the processor test that chooses between them. Each span
// is compiled for its own instruction set (function target attributes), so the core keeps its
// base flags; blend_x86_span.inc holds the one body both widths share.
#include "draw/blend_x86.h"

#if BLEND_X86

#include <cpuid.h>
#include <immintrin.h>

#include "draw/blend.h"

namespace tessera {

namespace {

// Each 16-bit lane of two widened pixels takes its pixel's alpha (lane 3 of the four).
__attribute__((target("sse2"))) inline __m128i sse2_alpha(__m128i widened) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(widened, 0xFF), 0xFF);
}

// The byte shuffle that puts the alpha bytes first and second (of two pixels in each 128-bit
// half) into the low bytes of four 16-bit lanes each, the high bytes zero.
__attribute__((target("avx2"))) inline __m256i avx2_alpha_bytes(char first, char second) {
  constexpr char Z = -1;  // a set top bit gives zero
  return _mm256_setr_epi8(first, Z, first, Z, first, Z, first, Z, second, Z, second, Z, second, Z,
                          second, Z, first, Z, first, Z, first, Z, first, Z, second, Z, second, Z,
                          second, Z, second, Z);
}

// Four pixels at a time with 128-bit registers.
#define BLEND_VECTOR __m128i
#define BLEND_OP(op) _mm_##op
#define BLEND_BITS(op) _mm_##op##_si128
#define BLEND_ALL_LANES 0xFFFF
#define BLEND_ALPHA_LOW(s) sse2_alpha(_mm_unpacklo_epi8(s, _mm_setzero_si128()))
#define BLEND_ALPHA_HIGH(s) sse2_alpha(_mm_unpackhi_epi8(s, _mm_setzero_si128()))
#define BLEND_SELECT(mask, a, b) _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b))
#define BLEND_TARGET __attribute__((target("sse2")))
#define BLEND_NAME(name) name##_sse2
#include "draw/blend_x86_span.inc"

// Eight pixels at a time with 256-bit registers.
#define BLEND_VECTOR __m256i
#define BLEND_OP(op) _mm256_##op
#define BLEND_BITS(op) _mm256_##op##_si256
#define BLEND_ALL_LANES -1
#define BLEND_ALPHA_LOW(s) _mm256_shuffle_epi8(s, avx2_alpha_bytes(3, 7))
#define BLEND_ALPHA_HIGH(s) _mm256_shuffle_epi8(s, avx2_alpha_bytes(11, 15))
#define BLEND_SELECT(mask, a, b) _mm256_blendv_epi8(b, a, mask)
#define BLEND_TARGET __attribute__((target("avx2")))
#define BLEND_NAME(name) name##_avx2
#include "draw/blend_x86_span.inc"

constexpr uint32_t LEAF1_OSXSAVE = 1u << 27;
constexpr uint32_t LEAF1_AVX = 1u << 28;
constexpr uint32_t LEAF7_AVX2 = 1u << 5;
constexpr uint64_t XCR0_SSE_AVX = 0x6;

uint64_t xcr0_read() {
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t(high) << 32 | low;
}

}  // namespace

void blend_span_sse2(uint32_t* destination, const uint32_t* source, uint64_t count) {
  uint64_t done = blocks_sse2(destination, source, count);
  for (uint64_t i = done; i < count; i++) destination[i] = color_compose(destination[i], source[i]);
}

// The last seven pixels or fewer go to the SSE2 span.
void blend_span_avx2(uint32_t* destination, const uint32_t* source, uint64_t count) {
  uint64_t done = blocks_avx2(destination, source, count);
  blend_span_sse2(destination + done, source + done, count - done);
}

// The bytes before the first 16-byte boundary of the destination and after the last go through
// memcpy.
void copy_span_streaming_sse2(void* destination, const uint32_t* source, uint64_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = reinterpret_cast<const uint8_t*>(source);
  uint64_t bytes = count * 4;
  if (count < STREAMING_SPAN_MIN) {
    __builtin_memcpy(to, from, bytes);
    return;
  }
  uint64_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
  __builtin_memcpy(to, from, head);
  uint64_t i = head;
  for (; i + 16 <= bytes; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  __builtin_memcpy(to + i, from + i, bytes - i);
}

// The fence is paid once per flush: after each span it would wait for every row's stores.
void copy_spans_streaming_end_sse2() {
  _mm_sfence();
}

bool cpu_avx2_usable(uint32_t leaf1_ecx, uint32_t leaf7_ebx, uint64_t xcr0) {
  bool processor = (leaf1_ecx & LEAF1_AVX) && (leaf7_ebx & LEAF7_AVX2);
  bool kernel_saves = (leaf1_ecx & LEAF1_OSXSAVE) && (xcr0 & XCR0_SSE_AVX) == XCR0_SSE_AVX;
  return processor && kernel_saves;
}

bool cpu_runs_avx2() {
  uint32_t eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  uint32_t leaf1_ecx = ecx;
  if (!(leaf1_ecx & LEAF1_OSXSAVE)) return false;  // XGETBV itself would fault
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return cpu_avx2_usable(leaf1_ecx, ebx, xcr0_read());
}

}  // namespace tessera

#endif
