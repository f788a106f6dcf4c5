// Reading files within their limits, and showing outside words in error messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hosted/files.h"
#include "hosted/quote.h"

namespace {

// Each Files test gets a directory of its own, made before the test and removed with its content
// afterwards, and puts there the files, folder and pipe it hands to host_file_read. A read either
// appends the bytes to the caller's vector or returns false with a reason. The Quote test touches
// no disk and compares host_quote with a table of words.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs at the same time apart; tests within one process share the
    // name, so each relies on the removal in TearDown.
    directory =
        std::filesystem::temp_directory_path() / ("tessera-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::string path(const std::string& name) const { return (directory / name).string(); }
  std::filesystem::path directory;
};

TEST_F(Files, AFileUpToTheLimitIsAppended) {
  std::ofstream(path("sixteen"), std::ios::binary) << "0123456789abcdef";
  // The byte already in the vector tells appending from replacing.
  std::vector<uint8_t> content{'>'};
  std::string reason;
  ASSERT_TRUE(host_file_read(path("sixteen"), 16, content, reason)) << reason;
  EXPECT_EQ(std::string(content.begin(), content.end()), ">0123456789abcdef");
}

TEST_F(Files, AnythingButARegularFileWithinTheLimitIsRefused) {
  std::filesystem::create_directories(path("folder"));
  std::ofstream(path("seventeen"), std::ios::binary) << "0123456789abcdefg";
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);  // no writer: opening must not wait
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {path("folder"), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {path("pipe"), "is not a regular file"},
      {path("seventeen"), "is larger than 16 bytes"},
      {path("nothing"), "cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> content{'>'};
    std::string reason;
    EXPECT_FALSE(host_file_read(c.path, 16, content, reason)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
    // A size of 1 means that the refused read added nothing after the '>'.
    EXPECT_EQ(content.size(), 1u) << c.path;
  }
  EXPECT_TRUE(host_file_missing(path("nothing")));
  EXPECT_FALSE(host_file_missing(path("folder")));
}

// A limit of 5 cuts eight letters to five and adds the dots on top, while exactly five letters
// stay whole. The backslash is escaped too, so a literal \x09 in a word cannot pass for a tab.
TEST(Quote, WordsAreCutAndEscaped) {
  const struct {
    std::string word;
    size_t limit;
    std::string shown;
  } cases[] = {
      {"plain words", 40, "plain words"},
      {"tab\there\x7f", 40, "tab\\x09here\\x7F"},
      {std::string("nul\0byte", 8), 40, "nul\\x00byte"},
      {"back\\slash \xc3\xa9", 40, "back\\x5Cslash \\xC3\\xA9"},
      {"abcdefgh", 5, "abcde..."},
      {"abcde", 5, "abcde"},
  };
  for (const auto& c : cases) EXPECT_EQ(host_quote(c.word, c.limit), c.shown) << c.word;
}

}  // namespace
