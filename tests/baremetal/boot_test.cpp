// The boot information readers on byte tables: multiboot 2 blocks as GRUB hands them (command
// line, modules, memory map, framebuffer), multiboot 1 records with their lists elsewhere in
// memory, malformed blocks refused; the module-name rule; the page bitmap sized from the map.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "baremetal/memory.h"
#include "baremetal/multiboot.h"

namespace {

// A little-endian byte table that grows as fields are put.
struct bytes {
  std::vector<uint8_t> data;
  void put(uint64_t value, int size) {
    for (int i = 0; i < size; i++) data.push_back(uint8_t(value >> (8 * i)));
  }
  void put_text(const std::string& text) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
  }
  void align(uint64_t to) {
    while (data.size() % to) data.push_back(0);
  }
  void set32(uint64_t at, uint32_t value) { memcpy(&data[at], &value, 4); }
};

// Multiboot 2 tags, each 8-aligned; the block's size is filled in by finish.
struct mb2_block : bytes {
  mb2_block() {
    put(0, 4);
    put(0, 4);
  }
  uint64_t tag(uint32_t type) {
    align(8);
    uint64_t start = data.size();
    put(type, 4);
    put(0, 4);
    return start;
  }
  void close(uint64_t start) { set32(start + 4, uint32_t(data.size() - start)); }
  void text_tag(uint32_t type, const std::string& text) {
    uint64_t t = tag(type);
    put_text(text);
    close(t);
  }
  void module(uint32_t start, uint32_t end, const std::string& text) {
    uint64_t t = tag(3);
    put(start, 4);
    put(end, 4);
    put_text(text);
    close(t);
  }
  void memory_map(const std::vector<std::array<uint64_t, 3>>& entries) {
    uint64_t t = tag(6);
    put(24, 4);
    put(0, 4);
    for (const auto& e : entries) {
      put(e[0], 8);
      put(e[1], 8);
      put(e[2], 4);
      put(0, 4);
    }
    close(t);
  }
  void framebuffer(uint64_t address, uint32_t pitch, uint32_t width, uint32_t height, uint8_t bpp,
                   uint8_t type, const std::array<uint8_t, 6>& layout) {
    uint64_t t = tag(8);
    put(address, 8);
    put(pitch, 4);
    put(width, 4);
    put(height, 4);
    put(bpp, 1);
    put(type, 1);
    put(0, 2);
    for (uint8_t b : layout) put(b, 1);
    close(t);
  }
  const uint8_t* finish() {
    tag(0);
    set32(data.size() - 4, 8);
    set32(0, uint32_t(data.size()));
    return data.data();
  }
};

constexpr std::array<uint8_t, 6> XRGB = {16, 8, 8, 8, 0, 8};

boot_information read2(mb2_block& block) {
  boot_information boot;
  const uint8_t* info = block.finish();
  EXPECT_TRUE(boot_information_read(MULTIBOOT2_LOADER_MAGIC, info, 0, &boot));
  return boot;
}

TEST(BootInformation, Multiboot2GivesTheCommandLineModulesMemoryAndFramebuffer) {
  mb2_block block;
  block.text_tag(1, "size=1366x768 clock=12:00:00");
  block.text_tag(2, "GRUB 2.06");  // the loader's name: passed over
  block.module(0x200000, 0x28c3b0, "/boot/wallpaper.tga");
  block.module(0x28d000, 0x28d3d2, "/boot/cursor.tga cursor");
  block.memory_map({{0, 0x9fc00, 1},
                    {0x9fc00, 0x400, 2},
                    {0x100000, 0xbfee0000, 1},
                    {0xfffc0000, 0x40000, 2},
                    {0x100000000, 0x140000000, 1}});
  block.framebuffer(0x80000000, 4096, 1024, 768, 32, BOOT_FRAMEBUFFER_RGB, XRGB);
  boot_information boot = read2(block);
  EXPECT_STREQ(boot.command_line, "size=1366x768 clock=12:00:00");
  ASSERT_EQ(boot.module_count, 2u);
  EXPECT_STREQ(boot.modules[0].name, "wallpaper.tga");
  EXPECT_EQ(boot.modules[0].start, 0x200000u);
  EXPECT_EQ(boot.modules[0].end, 0x28c3b0u);
  EXPECT_STREQ(boot.modules[1].name, "cursor.tga");
  ASSERT_EQ(boot.region_count, 3u);  // the usable ones
  EXPECT_EQ(boot.regions[2].address, 0x100000000u);
  EXPECT_EQ(boot.regions[2].length, 0x140000000u);
  ASSERT_TRUE(boot.has_framebuffer);
  EXPECT_EQ(boot.framebuffer.address, 0x80000000u);
  EXPECT_EQ(boot.framebuffer.pitch, 4096u);
  EXPECT_EQ(boot.framebuffer.width, 1024u);
  EXPECT_EQ(boot.framebuffer.height, 768u);
  EXPECT_EQ(boot.framebuffer.bits_per_pixel, 32);
  EXPECT_EQ(boot.framebuffer.red_position, 16);
  EXPECT_EQ(boot.framebuffer.green_position, 8);
  EXPECT_EQ(boot.framebuffer.blue_position, 0);
  EXPECT_EQ(boot.framebuffer.blue_size, 8);
}

// Blocks a loader would not make: each is refused whole, and nothing of it is kept.
TEST(BootInformation, MalformedMultiboot2BlocksAreRefused) {
  struct malformed_case {
    const char* what;
    void (*spoil)(mb2_block& block);
  };
  const malformed_case cases[] = {
      {"a tag longer than the block", [](mb2_block& b) { b.set32(12, 4096); }},
      {"a tag shorter than its own header", [](mb2_block& b) { b.set32(12, 4); }},
      {"a block larger than any loader makes",
       [](mb2_block& b) { b.set32(0, uint32_t(BOOT_MULTIBOOT2_BYTES_MAX + 8)); }},
      {"no end tag", [](mb2_block& b) { b.set32(0, uint32_t(b.data.size() - 8)); }},
  };
  for (const malformed_case& c : cases) {
    SCOPED_TRACE(c.what);
    mb2_block block;
    block.text_tag(1, "size=800x600");
    block.finish();
    c.spoil(block);
    block.data.resize(block.data.size() + 8192);  // room for a reader that runs past the end
    boot_information boot;
    EXPECT_FALSE(boot_information_read(MULTIBOOT2_LOADER_MAGIC, block.data.data(), 0, &boot));
    EXPECT_STREQ(boot.command_line, "");
  }
  boot_information boot;
  mb2_block block;
  EXPECT_FALSE(boot_information_read(0x12345678, block.finish(), 0, &boot));
}

// Strings and lists that run long are cut at the record's capacity, never past it.
TEST(BootInformation, LongStringsAndListsAreCutToTheRecord) {
  mb2_block block;
  block.text_tag(1, std::string(1000, 'a'));
  for (int i = 0; i < 12; i++)
    block.module(0x1000 * i, 0x1000 * i + 10, "/" + std::string(300, 'm'));
  block.module(0x9000, 0x8000, "backwards");  // ends before it starts: left out
  std::vector<std::array<uint64_t, 3>> map;
  for (uint64_t i = 0; i < 200; i++) map.push_back({i << 20, 1 << 20, 1});
  map.push_back({~0ull - 10, 100, 1});  // wraps around: left out
  block.memory_map(map);
  boot_information boot = read2(block);
  EXPECT_EQ(strlen(boot.command_line), BOOT_COMMAND_LINE_BYTES - 1);
  EXPECT_EQ(boot.module_count, BOOT_MODULE_CAPACITY);
  EXPECT_EQ(strlen(boot.modules[0].name), BOOT_MODULE_NAME_BYTES - 1);
  EXPECT_EQ(boot.region_count, BOOT_REGION_CAPACITY);
}

// A multiboot 1 record points at its command line, modules and memory map elsewhere in memory;
// the table stands for memory, its offsets for addresses.
TEST(BootInformation, Multiboot1RecordsPointIntoMemory) {
  bytes memory;
  memory.data.resize(0x100, 0);  // address 0 is no place for anything
  uint64_t line = memory.data.size();
  memory.put_text("/boot/tessera-kernel.elf size=640x480");
  uint64_t wallpaper = memory.data.size();
  memory.put_text("wallpaper.tga");
  memory.align(8);
  uint64_t modules = memory.data.size();
  memory.put(0x300000, 4), memory.put(0x310000, 4), memory.put(wallpaper, 4), memory.put(0, 4);
  uint64_t map = memory.data.size();
  for (auto e : std::vector<std::array<uint64_t, 3>>{
           {0, 0x9fc00, 1}, {0xf0000, 0x10000, 2}, {0x100000, 0x3fe0000, 1}}) {
    memory.put(20, 4), memory.put(e[0], 8), memory.put(e[1], 8), memory.put(e[2], 4);
  }
  uint64_t map_end = memory.data.size();
  memory.align(8);
  uint64_t info = memory.data.size();
  memory.data.resize(info + 120, 0);
  auto at = [&](uint64_t offset, uint64_t value, int size) {
    for (int i = 0; i < size; i++) memory.data[info + offset + i] = uint8_t(value >> (8 * i));
  };
  at(0, 1u << 2 | 1u << 3 | 1u << 6 | 1u << 12, 4);
  at(16, line, 4), at(20, 1, 4), at(24, modules, 4), at(44, map_end - map, 4), at(48, map, 4);
  at(88, 0xfd000000, 8), at(96, 2560, 4), at(100, 640, 4), at(104, 480, 4), at(108, 24, 1);
  at(109, BOOT_FRAMEBUFFER_RGB, 1), at(112, 0x08080800, 4), at(116, 0x0810, 2);
  boot_information boot;
  ASSERT_TRUE(boot_information_read(MULTIBOOT1_LOADER_MAGIC, memory.data.data(), info, &boot));
  EXPECT_STREQ(boot.command_line, "/boot/tessera-kernel.elf size=640x480");
  ASSERT_EQ(boot.module_count, 1u);
  EXPECT_STREQ(boot.modules[0].name, "wallpaper.tga");
  EXPECT_EQ(boot.modules[0].end, 0x310000u);
  ASSERT_EQ(boot.region_count, 2u);
  EXPECT_EQ(boot.regions[1].length, 0x3fe0000u);
  ASSERT_TRUE(boot.has_framebuffer);
  EXPECT_EQ(boot.framebuffer.bits_per_pixel, 24);  // a layout the display will name and refuse
  EXPECT_EQ(boot.framebuffer.red_position, 0);     // blue, green, red: BGR
  EXPECT_EQ(boot.framebuffer.green_position, 8);
  EXPECT_EQ(boot.framebuffer.blue_position, 16);
  EXPECT_EQ(boot.framebuffer.pitch, 2560u);
}

TEST(BootInformation, AModuleIsNamedByTheLastComponentOfItsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/boot/wallpaper.tga", "wallpaper.tga"},
      {"wallpaper.tga", "wallpaper.tga"},
      {"/boot/cursor.tga cursor.tga", "cursor.tga"},
      {"a/b/c", "c"},
      {"/boot/", ""},
      {"", ""},
      {"(cd0)/boot/x.tga", "x.tga"}};
  for (auto [string, name] : cases) {
    uint64_t length;
    const char* found = boot_module_name(string, &length);
    EXPECT_EQ(std::string(found, length), name) << string;
  }
}

// One bit per page up to the end of the highest usable region, in whole words: 64 MiB, 8 GiB
// with its memory above the PCI hole, and a map that claims more than 1 TiB.
TEST(BootInformation, ThePageBitmapIsSizedFromTheMap) {
  struct sizing_case {
    const char* what;
    std::vector<boot_region> regions;
    uint64_t pages;
  };
  const sizing_case cases[] = {
      {"64 MiB", {{0, 0x9fc00}, {0x100000, 0x3f00000}}, 0x4000},
      {"8 GiB", {{0x100000, 0xbfee0000}, {0x100000000, 0x140000000}}, 0x240000},
      {"beyond 1 TiB", {{0x100000, 0x1000000}, {1ull << 41, 1ull << 30}}, MEMORY_TOP_MAX / 4096},
      {"nothing usable", {}, 0},
  };
  for (const sizing_case& c : cases) {
    SCOPED_TRACE(c.what);
    boot_information boot{};
    for (const boot_region& r : c.regions) boot.regions[boot.region_count++] = r;
    EXPECT_EQ(memory_page_count(boot), c.pages);
    EXPECT_EQ(memory_bitmap_bytes(c.pages) % 8, 0u);
    EXPECT_GE(memory_bitmap_bytes(c.pages) * 8, c.pages);
    EXPECT_LT(memory_bitmap_bytes(c.pages) * 8, c.pages + 64);
  }
}

}  // namespace
