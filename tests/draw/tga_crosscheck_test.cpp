// Files written by a tool we did not write (ImageMagick's convert), decoded by a decoder we did
// not write (stb_image) and by ours: the pixels must agree. ImageMagick 6 reads its own TGA files
// in the wrong row order, so stb_image, which follows the header, is the reference.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <string>

#include "tests/draw/tga_file.h"
#include "tests/support/file_bytes.h"

namespace {

// Colours that change along both axes, with flat stretches for the run-length writers.
const std::string PICTURE =
    "-size 41x9 xc:black -channel R -fx 'floor(i/8)/5' -channel G -fx 'j/8' "
    "-channel B -fx '(i*j%3)/2' +channel";
const std::string ALPHA = "-alpha set -channel A -fx 'floor(i/5)/8' +channel";

struct crosscheck_case {
  const char* name;
  std::string options;
  uint8_t image_type;  // what byte 2 of the written file must say
  uint8_t bits;        // pixel depth (types 2, 10) or colour-map entry size (types 1, 9)
};

const crosscheck_case CROSSCHECK_CASES[] = {
    {"true colour", PICTURE + " -type TrueColor", 2, 24},
    {"true colour with alpha", PICTURE + " " + ALPHA + " -type TrueColorAlpha", 2, 32},
    {"true colour, run-length", PICTURE + " -type TrueColor -compress RLE", 10, 24},
    {"true colour with alpha, run-length",
     PICTURE + " " + ALPHA + " -type TrueColorAlpha -compress RLE", 10, 32},
    {"palette", PICTURE + " -type Palette", 1, 24},
    {"palette, run-length", PICTURE + " -type Palette -compress RLE", 9, 24},
};

bool convert_present() {
  return system("command -v convert >/dev/null 2>&1") == 0;
}

TEST(TgaCrossCheck, ImageMagickFilesDecodeAsStbImageDecodesThem) {
  if (!convert_present())
    GTEST_SKIP() << "ImageMagick's convert is not installed (Debian package imagemagick)";
  char directory[] = "/tmp/tessera-tga-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  for (const crosscheck_case& c : CROSSCHECK_CASES) {
    std::string path = std::string(directory) + "/image.tga";
    std::string command = "convert " + c.options + " " + path;
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::vector<uint8_t> file = file_bytes(path);
    ASSERT_GE(file.size(), TGA_HEADER_BYTES) << c.name;
    ASSERT_EQ(file[2], c.image_type) << c.name << ": convert wrote another type";
    ASSERT_EQ(file[c.image_type == 1 || c.image_type == 9 ? 7 : 16], c.bits) << c.name;

    int width = 0, height = 0, channels = 0;
    stbi_uc* reference =
        stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
    ASSERT_NE(reference, nullptr) << c.name << ": " << stbi_failure_reason();
    tga_result ours = tga_decode_guarded(file, uint64_t(width), uint64_t(height));
    EXPECT_EQ(ours.accepted, 1u) << c.name;
    for (int i = 0; i < width * height; i++) {
      const stbi_uc* p = reference + i * 4;
      uint32_t expected = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      ASSERT_EQ(ours.pixels[i], expected) << c.name << ", pixel " << i % width << "," << i / width;
    }
    stbi_image_free(reference);
    remove(path.c_str());
  }
  rmdir(directory);
}

}  // namespace
