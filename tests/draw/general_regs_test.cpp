// The span table of a core built without vector registers (-mgeneral-regs-only, as a kernel that
// saves no vector state builds it): the portable span alone, and it still composes.
#include <gtest/gtest.h>

#include "draw/blend.h"

using namespace tessera;

namespace {

TEST(BlendWithoutVectorRegisters, OnlyThePortableSpan) {
  ASSERT_EQ(blend_span_kind_count, 1u);
  EXPECT_STREQ(blend_span_kinds[0].name, "portable");
  blend_span_select();
  uint32_t destination[3] = {0xFF204060, 0xFF204060, 0xFF000000};
  const uint32_t source[3] = {0xFF102030, 0x00FFFFFF, 0x80FFFFFF};
  blend_span(destination, source, 3);
  EXPECT_EQ(destination[0], 0xFF102030u);
  EXPECT_EQ(destination[1], 0xFF204060u);
  EXPECT_EQ(destination[2], 0xFE7F7F7Fu);
}

}  // namespace
