// The page pool: zero-filled pages, accounting, first fit, refused releases and second views.
#include <gtest/gtest.h>

#include <cstring>

#include "hosted/memory.h"
#include "kernel/kernel_interface.h"

using namespace tessera;

namespace {

// The tests run against a small pool that is started afresh for each of them and stopped
// afterwards. Pages are taken, released and shared by address, and the effects are read back from
// the page contents, the pages in use, the views held under a number, and a count of free pages
// that the pool updates through a pointer. Expected addresses and totals follow from this size and
// from an empty pool at the start.
constexpr uint64_t POOL_PAGES = 64;

class Memory : public ::testing::Test {
 protected:
  // The pool keeps this pointer and writes to it on later calls, so the counter has to live as
  // long as the pool; a local variable here would not do.
  void SetUp() override { ASSERT_TRUE(host_memory_start(POOL_PAGES, &available)); }
  void TearDown() override { host_memory_stop(); }
  uint64_t available = 0;
};

// Stops at the first byte that is not zero; a length of 0 counts as all zero.
bool all_zero(const void* address, uint64_t bytes) {
  const uint8_t* byte = static_cast<const uint8_t*>(address);
  for (uint64_t i = 0; i < bytes; i++) {
    if (byte[i] != 0) return false;
  }
  return true;
}

TEST_F(Memory, ReleasedPagesComeBackZeroFilled) {
  uint8_t* first = static_cast<uint8_t*>(host_memory_alloc_page(3));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(all_zero(first, 3 * PAGE_BYTES));
  // Dirtying all three pages makes the later zero check meaningful, since untouched pages could
  // still be zero from the first allocation.
  std::memset(first, 0xAB, 3 * PAGE_BYTES);
  ASSERT_EQ(host_memory_release_page(first, 3), 1u);
  uint8_t* again = static_cast<uint8_t*>(host_memory_alloc_page(3));
  ASSERT_EQ(again, first);  // first fit takes the same hole
  EXPECT_TRUE(all_zero(again, 3 * PAGE_BYTES));
}

TEST_F(Memory, AccountingReturnsToTheStartFigure) {
  EXPECT_EQ(available, POOL_PAGES);
  void* a = host_memory_alloc_page(5);
  void* b = host_memory_alloc_page(7);
  EXPECT_EQ(host_memory_pages_in_use(), 12u);
  EXPECT_EQ(available, POOL_PAGES - 12);
  host_memory_release_page(a, 5);
  host_memory_release_page(b, 7);
  EXPECT_EQ(host_memory_pages_in_use(), 0u);
  EXPECT_EQ(available, POOL_PAGES);
}

TEST_F(Memory, FirstFitFillsAHoleAndPagesAreContiguous) {
  uint8_t* a = static_cast<uint8_t*>(host_memory_alloc_page(2));
  uint8_t* b = static_cast<uint8_t*>(host_memory_alloc_page(4));
  uint8_t* c = static_cast<uint8_t*>(host_memory_alloc_page(1));
  EXPECT_EQ(b, a + 2 * PAGE_BYTES);
  EXPECT_EQ(c, b + 4 * PAGE_BYTES);
  // Counted from a, the pages are 0-1 for a, 2-5 for b and 6 for c. Freeing b leaves a hole of 4,
  // so the request for 5 starts at page 7, and the request for 3 then starts at page 2.
  host_memory_release_page(b, 4);
  EXPECT_EQ(host_memory_alloc_page(5), c + PAGE_BYTES);  // the hole of 4 is too small
  EXPECT_EQ(host_memory_alloc_page(3), b);
}

TEST_F(Memory, RefusedRequestsChangeNothing) {
  uint8_t* a = static_cast<uint8_t*>(host_memory_alloc_page(2));
  EXPECT_EQ(host_memory_alloc_page(0), nullptr);
  // Two of the 64 pages are taken, so 62 are left and a request for the whole pool must fail.
  EXPECT_EQ(host_memory_alloc_page(POOL_PAGES), nullptr);
  EXPECT_EQ(host_memory_release_page(a + 2 * PAGE_BYTES, 1), 0u);  // never allocated
  EXPECT_EQ(host_memory_release_page(a, 3), 0u);                   // runs past the allocation
  EXPECT_EQ(host_memory_release_page(a + 1, 1), 0u);               // not a page boundary
  int outside = 0;
  EXPECT_EQ(host_memory_release_page(&outside, 1), 0u);
  // Still 2: the release of three pages was refused as a whole, without freeing the two that were
  // valid.
  EXPECT_EQ(host_memory_pages_in_use(), 2u);
  EXPECT_EQ(host_memory_release_page(a, 2), 1u);
  EXPECT_EQ(host_memory_release_page(a, 2), 0u);  // twice
  EXPECT_EQ(available, POOL_PAGES);
}

TEST_F(Memory, AShareIsASecondViewOfTheSamePages) {
  uint32_t* pixels = static_cast<uint32_t*>(host_memory_alloc_page(2));
  pixels[0] = 0x11223344;
  uint32_t* view = static_cast<uint32_t*>(host_memory_share(7, pixels, 2));
  ASSERT_NE(view, nullptr);
  // The addresses differ, yet writes on either side show on the other, as the checks below prove
  // in both directions.
  EXPECT_NE(view, pixels);
  EXPECT_EQ(view[0], 0x11223344u);
  view[2047] = 0xCAFEF00D;  // last word of the second page
  EXPECT_EQ(pixels[2047], 0xCAFEF00Du);
  EXPECT_EQ(host_memory_pages_in_use(), 2u);  // a view costs no pages
  EXPECT_EQ(host_memory_view_count(7), 1u);
  EXPECT_EQ(host_memory_view_count(8), 0u);
}

TEST_F(Memory, ViewsOfAnAddressSpaceGoTogether) {
  void* a = host_memory_alloc_page(1);
  void* b = host_memory_alloc_page(3);
  ASSERT_NE(host_memory_share(7, a, 1), nullptr);
  ASSERT_NE(host_memory_share(7, b, 3), nullptr);
  ASSERT_NE(host_memory_share(9, b, 3), nullptr);
  // Drops both views held under 7 in one call. The view under 9 stays, although it covers the same
  // pages of b.
  host_memory_release_views(7);
  EXPECT_EQ(host_memory_view_count(7), 0u);
  EXPECT_EQ(host_memory_view_count(9), 1u);
}

TEST_F(Memory, SharesOfPagesNotInUseAreRefused) {
  int outside = 0;
  EXPECT_EQ(host_memory_share(7, &outside, 1), nullptr);
  uint8_t* a = static_cast<uint8_t*>(host_memory_alloc_page(1));
  EXPECT_EQ(host_memory_share(7, a + 5, 1), nullptr);
  EXPECT_EQ(host_memory_share(7, a, POOL_PAGES + 1), nullptr);
  EXPECT_EQ(host_memory_share(7, a, 2), nullptr);  // the second page is free
  EXPECT_EQ(host_memory_view_count(7), 0u);
}

}  // namespace
