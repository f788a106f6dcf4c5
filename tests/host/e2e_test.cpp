// The tessera program end to end: headless screenshots, scripts and exit statuses.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/files.h"
#include "hosted/files.h"
#include "tessera_version.h"
#include "tests/support/file_bytes.h"

namespace {

// A desktop pixel of the 800x600 screen that nothing covers after start-up: right of the
// overlay, below the build line, beside the centred debug window, above the taskbar.
constexpr uint32_t PROBE_X = 700;
constexpr uint32_t PROBE_Y = 100;

struct outcome {
  int status;
  std::string said;   // stderr
  std::string shown;  // stdout
};

class TesseraProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::temp_directory_path() /
                ("tessera-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::string path(const std::string& name) const { return (directory / name).string(); }

  // Runs the headless front end with `arguments`.
  outcome run(const std::string& arguments) const {
    return run_plain("--frontend headless " + arguments);
  }
  // Runs tessera with `arguments`, for at most a minute (status 124 when that ran out).
  outcome run_plain(const std::string& arguments) const {
    std::string said = path("stderr.txt"), shown = path("stdout.txt");
    std::string command = "timeout 60 " + std::string(TESSERA_BINARY) + " " + arguments;
    int status = std::system((command + " >" + shown + " 2>" + said).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(said), text_of(shown)};
  }

  static std::string text_of(const std::string& file_path) {
    std::ifstream file(file_path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }

  std::filesystem::path directory;
};

// The image as 0xAARRGGBB pixels; empty when it cannot be read.
std::vector<uint32_t> pixels_of(const std::string& file, uint32_t* width) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  std::vector<uint32_t> pixels(uint64_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = image.width;
  return pixels;
}

TEST_F(TesseraProgram, AHeadlessScreenshotIsTheSameEveryTime) {
  outcome first = run("--size 800x600 --screenshot " + path("a.png"));
  outcome second = run("--size 800x600 --screenshot " + path("b.png"));
  ASSERT_EQ(first.status, 0) << first.said;
  ASSERT_EQ(second.status, 0) << second.said;
  std::vector<uint8_t> a = file_bytes(path("a.png"));
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, file_bytes(path("b.png")));

  uint32_t width = 0;
  std::vector<uint32_t> pixels = pixels_of(path("a.png"), &width);
  ASSERT_EQ(pixels.size(), 800u * 600);
  EXPECT_EQ(pixels[PROBE_Y * width + PROBE_X], assets_wallpaper_pixel(PROBE_X, PROBE_Y, 800, 600));
}

TEST_F(TesseraProgram, AScriptWhoseExpectationsHoldExits0) {
  char expected[16];
  std::snprintf(expected, sizeof expected, "0x%08X",
                assets_wallpaper_pixel(PROBE_X, PROBE_Y, 800, 600));
  write("ok.script",
        "# the desktop shows the wallpaper\nframes 2\nmove 10 10\nframes 1\n"
        "expect-pixel 700 100 " +
            std::string(expected) + "\nscreenshot " + path("shot.png") + "\n");
  outcome result = run("--size 800x600 --script " + path("ok.script"));
  EXPECT_EQ(result.status, 0) << result.said;
  EXPECT_FALSE(file_bytes(path("shot.png")).empty());
}

TEST_F(TesseraProgram, AFailedExpectationExits1WithBothValues) {
  write("fail.script", "frames 1\nexpect-pixel 700 100 0x00000000\n");
  outcome result = run("--size 800x600 --script " + path("fail.script"));
  EXPECT_EQ(result.status, 1);
  char message[128];
  std::snprintf(message, sizeof message,
                ":2: expect-pixel 700 100: expected 0x00000000, got 0x%08X",
                assets_wallpaper_pixel(PROBE_X, PROBE_Y, 800, 600));
  EXPECT_NE(result.said.find(message), std::string::npos) << result.said;
}

TEST_F(TesseraProgram, ABadScriptLineExits2BeforeRunning) {
  write("bad.script", "frames 1\nwiggle 3\n");
  outcome result =
      run("--size 800x600 --script " + path("bad.script") + " --screenshot " + path("never.png"));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.said, "tessera: " + path("bad.script") + ":2: unknown command 'wiggle'\n");
  EXPECT_FALSE(std::filesystem::exists(path("never.png")));
}

TEST_F(TesseraProgram, BadArgumentsExit2WithOneLine) {
  outcome result = run("--size 800by600");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.said, "tessera: --size needs WxH, each side 64 to 4096, not '800by600'\n");
}

TEST_F(TesseraProgram, HelpAndVersionExit0) {
  EXPECT_EQ(run("--help").status, 0);
  outcome version = run_plain("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.shown, std::string("tessera ") + TESSERA_VERSION_STRING + "\n");
}

// The version string is the three numbers the header also gives one by one.
TEST(TesseraVersion, StringAndNumbersAgree) {
  EXPECT_EQ(std::string(TESSERA_VERSION_STRING), std::to_string(TESSERA_VERSION_MAJOR) + "." +
                                                     std::to_string(TESSERA_VERSION_MINOR) + "." +
                                                     std::to_string(TESSERA_VERSION_PATCH));
}

TEST_F(TesseraProgram, AssetsComeFromTheDirectoryGiven) {
  // A wallpaper of another size than the screen leaves the desktop opaque black.
  std::vector<uint8_t> wallpaper = assets_wallpaper_tga(640, 480);
  std::vector<uint8_t> cursor = assets_cursor_tga();
  std::ofstream(path("wallpaper.tga"), std::ios::binary)
      .write(reinterpret_cast<const char*>(wallpaper.data()), std::streamsize(wallpaper.size()));
  std::ofstream(path("cursor.tga"), std::ios::binary)
      .write(reinterpret_cast<const char*>(cursor.data()), std::streamsize(cursor.size()));
  write("black.script", "frames 1\nexpect-pixel 700 100 0xFF000000\n");
  outcome result =
      run("--size 800x600 --assets " + directory.string() + " --script " + path("black.script"));
  EXPECT_EQ(result.status, 0) << result.said;
  EXPECT_EQ(result.said, "tessera: asset " + path("wallpaper.tga") +
                             " is 640x480, not the screen's 800x600; the run goes on without it\n");
}

// An image the system cannot decode is named with the reason, as a missing one is, and the run
// goes on without it.
TEST_F(TesseraProgram, UndecodableAssetsAreNamedWithTheReason) {
  std::vector<uint8_t> wallpaper = assets_wallpaper_tga(800, 600);
  wallpaper[16] = 16;  // 16-bit pixels
  std::ofstream(path("wallpaper.tga"), std::ios::binary)
      .write(reinterpret_cast<const char*>(wallpaper.data()), std::streamsize(wallpaper.size()));
  std::ofstream(path("cursor.tga")) << "not a picture";
  write("black.script", "frames 1\nexpect-pixel 700 100 0xFF000000\n");
  outcome result =
      run("--size 800x600 --assets " + directory.string() + " --script " + path("black.script"));
  EXPECT_EQ(result.status, 0) << result.said;
  EXPECT_EQ(result.said, "tessera: asset " + path("wallpaper.tga") +
                             " cannot be decoded: its TGA pixels or colour-map entries are not of "
                             "24 or 32 bits; the run goes on without it\n"
                             "tessera: asset " +
                             path("cursor.tga") +
                             " cannot be decoded: it is shorter than a TGA header (18 bytes); the "
                             "run goes on without it\n");
}

// Missing images are named on stderr and the system carries on: a black desktop, no cursor.
TEST_F(TesseraProgram, MissingAssetsFallBackToABlackDesktop) {
  std::filesystem::create_directories(path("nothing"));
  write("black.script", "frames 2\nexpect-pixel 700 100 0xFF000000\nexpect-pixel 0 0 0xFF000000\n");
  outcome result =
      run("--size 800x600 --assets " + path("nothing") + " --script " + path("black.script"));
  EXPECT_EQ(result.status, 0) << result.said;
  for (const char* name : {"wallpaper.tga", "cursor.tga"}) {
    EXPECT_NE(result.said.find("tessera: asset " + path("nothing") + "/" + name +
                               " is missing; the run goes on without it\n"),
              std::string::npos)
        << result.said;
  }
}

// A script or interface text that is no regular file, or too large, ends the run at once with
// one line; nothing is read forever.
TEST_F(TesseraProgram, ABadScriptOrInterfaceFileExits2WithOneLine) {
  std::filesystem::create_directories(path("folder"));
  write("huge", "");
  std::filesystem::resize_file(path("huge"), HOST_TEXT_FILE_BYTES_MAX + 1);  // sparse
  const std::string too_large =
      "is larger than " + std::to_string(HOST_TEXT_FILE_BYTES_MAX) + " bytes";
  const struct {
    std::string arguments;
    std::string said;
  } cases[] = {
      {"--script " + path("folder"), "script " + path("folder") + " is not a regular file"},
      {"--script /dev/zero", "script /dev/zero is not a regular file"},
      {"--script " + path("huge"), "script " + path("huge") + " " + too_large},
      {"--preview " + path("folder"),
       "the interface text " + path("folder") + " is not a regular file"},
      {"--preview /dev/zero", "the interface text /dev/zero is not a regular file"},
      {"--preview " + path("huge"), "the interface text " + path("huge") + " " + too_large},
  };
  for (const auto& c : cases) {
    std::string shot =
        c.arguments.rfind("--preview", 0) == 0 ? " --screenshot " + path("p.png") : "";
    outcome result = run_plain(c.arguments + shot);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_EQ(result.said, "tessera: " + c.said + "\n");
  }
}

// A screenshot goes only to a regular file or a new one: a named pipe without a reader or a
// device is refused at once.
TEST_F(TesseraProgram, AScreenshotThatIsNoRegularFileExits2AtOnce) {
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  for (const std::string& target : {path("pipe"), std::string("/dev/null")}) {
    write("shot.script", "frames 1\nscreenshot " + target + "\n");
    const std::string cases[] = {"--screenshot " + target, "--script " + path("shot.script")};
    for (const std::string& arguments : cases) {
      outcome result = run(arguments);
      EXPECT_EQ(result.status, 2) << arguments;
      EXPECT_EQ(result.said, "tessera: cannot write " + target + ": not a regular file\n");
    }
  }
}

// The longest interface text a window takes is drawn; one byte more is named as too long, with
// the limit, instead of as a window that cannot be made.
TEST_F(TesseraProgram, APreviewOfATextTooLongSaysSoAndGivesTheLimit) {
  std::string head = "{\"header\":\"Long\",\"label\":{\"value\":\"";
  std::string tail = "\"}}";
  std::string longest = head + std::string(65535 - head.size() - tail.size(), 'x') + tail;
  write("longest.json", longest);
  outcome drawn = run_plain("--preview " + path("longest.json") + " --screenshot " + path("a.png"));
  EXPECT_EQ(drawn.status, 0) << drawn.said;
  write("long.json", head + "y" + longest.substr(head.size()));
  outcome refused = run_plain("--preview " + path("long.json") + " --screenshot " + path("b.png"));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.said, "tessera: the interface text " + path("long.json") +
                              " is too long: 65536 bytes, and a window's text holds at most "
                              "65535\n");
}

// A bad word shows in the message only as far as a few dozen bytes, its control bytes escaped.
TEST_F(TesseraProgram, ABadWordIsShownShortAndEscaped) {
  write("bad.script", "frames 1\nframes \x1b[2J" + std::string(300, 'A') + "\n");
  outcome result = run("--script " + path("bad.script"));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.said, "tessera: " + path("bad.script") +
                             ":2: frames needs a count of iterations, not '\\x1B[2J" +
                             std::string(36, 'A') + "...'\n");
}

// The kernel's exec passes over a name it does not know; a script says so on stderr.
TEST_F(TesseraProgram, AScriptExecOfAnUnknownProgramWarnsAndGoesOn) {
  write("exec.script", "frames 1\nexec dbug\nexec console\nframes 1\n");
  outcome result = run("--script " + path("exec.script"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.said, "tessera: " + path("exec.script") +
                             ":2: exec: no program is called 'dbug'; the line does nothing\n");
}

}  // namespace
