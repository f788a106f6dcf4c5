// Storage: the header before the content, files from a directory, the built-in assets at the
// screen size, and missing files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "hosted/files.h"
#include "hosted/storage.h"

using namespace tessera;

namespace {

// Joins two bytes with the low byte first, so 0x20 followed by 0x03 gives 0x20 | 0x0300 = 800. The
// content must reach at least to offset + 1.
uint16_t field16(const uint8_t* content, int offset) {
  return uint16_t(content[offset] | content[offset + 1] << 8);
}

storage_file load(const char* name) {
  storage_record* records = host_storage_records();
  // The name goes with its length and without counting the terminator, so "a" is passed as 1.
  return records[HOST_STORAGE_ROOT].load(HOST_STORAGE_ROOT, name, std::strlen(name));
}

class StorageDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files. Tests
    // within one process share the path, so TearDown has to empty it for the next one.
    directory =
        std::filesystem::temp_directory_path() / ("tessera-storage-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    // Each test starts storage itself, after its files are in place; the stop is shared here and
    // comes before the directory disappears.
    host_storage_stop();
    std::filesystem::remove_all(directory);
  }
  void put(const std::string& name, const std::string& content) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a test loads it.
    std::ofstream(directory / name, std::ios::binary) << content;
  }
  std::filesystem::path directory;
};

TEST_F(StorageDirectory, ALoadGivesTheHeaderThenTheContent) {
  put("note.txt", "hello, desk");
  host_storage_start(directory.string(), 640, 480);
  storage_file file = load("note.txt");
  ASSERT_NE(file.address, 0u);
  EXPECT_EQ(file.length, 11u);
  // The address is that of the header, while the length counts the content alone: 11 for "hello,
  // desk".
  const char* content = reinterpret_cast<const char*>(file.address + STORAGE_HEADER_BYTES);
  EXPECT_EQ(std::string(content, file.length), "hello, desk");
  EXPECT_STREQ(reinterpret_cast<const char*>(file.address), "note.txt");  // header: the name
}

TEST_F(StorageDirectory, EarlierLoadsStayValid) {
  put("a", "first");
  put("b", "second");
  host_storage_start(directory.string(), 640, 480);
  storage_file a = load("a");
  // If loads shared one buffer, these would overwrite the bytes of the first result, which is
  // compared only afterwards.
  for (int i = 0; i < 100; i++) load("b");
  EXPECT_EQ(
      std::memcmp(reinterpret_cast<const void*>(a.address + STORAGE_HEADER_BYTES), "first", 5), 0);
}

TEST_F(StorageDirectory, AMissingFileGivesAddress0AndSaysSo) {
  host_storage_start(directory.string(), 640, 480);
  ::testing::internal::CaptureStderr();
  // Only the load runs inside the capture, so the exact comparison below would fail on any extra
  // output from it, but not on output from the start.
  storage_file file = load("wallpaper.tga");
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(file.address, 0u);
  EXPECT_EQ(file.length, 0u);
  EXPECT_EQ(said, "tessera: asset " + (directory / "wallpaper.tga").string() +
                      " is missing; the run goes on without it\n");
}

// A file that is not a regular file, or too large, is named like a missing one and not read:
// /dev/zero would be read forever, a huge wallpaper whole.
TEST_F(StorageDirectory, ABadFileGivesAddress0AndSaysWhy) {
  std::filesystem::create_directories(directory / "folder.tga");
  std::filesystem::create_symlink("/dev/zero", directory / "zero.tga");
  put("huge.tga", "");
  // One byte over the limit is the smallest size that must be refused.
  std::filesystem::resize_file(directory / "huge.tga", HOST_ASSET_BYTES_MAX + 1);  // sparse
  const struct {
    const char* name;
    std::string reason;
  } cases[] = {
      {"folder.tga", "is not a regular file"},
      {"zero.tga", "is not a regular file"},
      {"huge.tga", "is larger than " + std::to_string(HOST_ASSET_BYTES_MAX) + " bytes"},
  };
  host_storage_start(directory.string(), 640, 480);
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    storage_file file = load(c.name);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(file.address, 0u) << c.name;
    EXPECT_EQ(said, "tessera: asset " + (directory / c.name).string() + " " + c.reason +
                        "; the run goes on without it\n");
  }
}

TEST(StorageBuiltIn, TheWallpaperIsMadeAtTheScreenSize) {
  // The empty directory selects the built-in assets. These tests have no fixture, so each one
  // stops storage itself.
  host_storage_start("", 800, 600);
  storage_file wallpaper = load("wallpaper.tga");
  ASSERT_NE(wallpaper.address, 0u);
  const uint8_t* content =
      reinterpret_cast<const uint8_t*>(wallpaper.address + STORAGE_HEADER_BYTES);
  EXPECT_EQ(content[2], 10);  // run-length encoded true colour
  EXPECT_EQ(field16(content, 12), 800);
  EXPECT_EQ(field16(content, 14), 600);
  EXPECT_NE(field16(content, 10), 0);  // top row first
  // Uncompressed pixels of 3 bytes would take 1,440,000 bytes, so the encoding must really save
  // space.
  EXPECT_LT(wallpaper.length, 800u * 600 * 3);

  storage_file cursor = load("cursor.tga");
  content = reinterpret_cast<const uint8_t*>(cursor.address + STORAGE_HEADER_BYTES);
  EXPECT_EQ(content[2], 2);
  EXPECT_EQ(content[16], 32);
  // An 18-byte TGA header and 12 x 20 pixels of 4 bytes, uncompressed: 18 + 960 = 978.
  EXPECT_EQ(cursor.length, 18u + 12 * 20 * 4);
  host_storage_stop();
}

TEST(StorageBuiltIn, AWrongRootFindsNothing) {
  host_storage_start("", 800, 600);
  ::testing::internal::CaptureStderr();
  // The name and its length, 10, are right, so only the root can make this load fail.
  EXPECT_EQ(host_storage_load(0, "cursor.tga", 10).address, 0u);
  ::testing::internal::GetCapturedStderr();
  host_storage_stop();
}

}  // namespace
