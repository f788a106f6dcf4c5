// The vector composition spans of x86-64 processors, and the test of whether the processor and
// its kernel can run them. Present only when the core is built with vector registers.
#pragma once

#include <cstdint>

namespace tessera {

#if defined(__x86_64__) && defined(__SSE2__)
#define BLEND_X86 1
#else
#define BLEND_X86 0
#endif

#if BLEND_X86
// Four pixels at a time; every x86-64 processor has SSE2.
void blend_span_sse2(uint32_t* destination, const uint32_t* source, uint64_t count);
// Eight pixels at a time.
void blend_span_avx2(uint32_t* destination, const uint32_t* source, uint64_t count);

// copy_span_streaming: spans of at least STREAMING_SPAN_MIN pixels with streaming stores, shorter
// ones through the caches.
constexpr uint64_t STREAMING_SPAN_MIN = 512;
void copy_span_streaming_sse2(void* destination, const uint32_t* source, uint64_t count);
void copy_spans_streaming_end_sse2();

// AVX2 runs when the processor has AVX and AVX2 (CPUID leaf 1 ECX, leaf 7 EBX) and the kernel
// saves the SSE and AVX register state across task switches (XCR0 bits 1 and 2, which it can
// only have set through OSXSAVE, ECX bit 27).
bool cpu_avx2_usable(uint32_t leaf1_ecx, uint32_t leaf7_ebx, uint64_t xcr0);
// The same test on the running processor.
bool cpu_runs_avx2();
#endif

}  // namespace tessera
