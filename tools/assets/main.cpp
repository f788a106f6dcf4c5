// tessera-assets: writes "wallpaper.tga" and "cursor.tga" into a directory, for --assets. The
// wallpaper is the built-in one, or a PNG picture of your own scaled and cut to the screen size.
// Usage: tessera-assets DIR [WxH] [--wallpaper PICTURE.png]   (default size 1024x768)
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "assets/files.h"
#include "tools/assets/picture.h"

namespace {

constexpr uint32_t PICTURE_SIDE_MAX = 16384;  // larger pictures are refused, not read

struct options {
  std::string directory;
  unsigned width = 1024, height = 768;
  const char* picture = nullptr;
};

bool size_parse(const char* text, options* o) {
  char end = 0;
  return std::sscanf(text, "%ux%u%c", &o->width, &o->height, &end) == 2 && o->width > 0 &&
         o->height > 0 && o->width <= 65535 && o->height <= 65535;
}

bool options_parse(int argc, char** argv, options* o) {
  bool size_seen = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--wallpaper") == 0 && i + 1 < argc && !o->picture) {
      o->picture = argv[++i];
    } else if (argv[i][0] == '-') {
      return false;  // an option it does not know (--help among them) is never a folder's name
    } else if (o->directory.empty()) {
      o->directory = argv[i];
    } else if (!size_seen && size_parse(argv[i], o)) {
      size_seen = true;
    } else {
      return false;
    }
  }
  return !o->directory.empty();
}

// The picture as 0xAARRGGBB pixels; false, with a message, when it cannot be read.
bool picture_read(const char* path, assets_picture* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  bool ok = png_image_begin_read_from_file(&image, path) && image.width <= PICTURE_SIDE_MAX &&
            image.height <= PICTURE_SIDE_MAX;
  if (ok) {
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
    picture->pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    picture->width = image.width;
    picture->height = image.height;
    ok = png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr);
  }
  if (!ok)
    std::fprintf(stderr, "tessera-assets: cannot read %s: %s\n", path,
                 image.warning_or_error ? image.message : "larger than 16384 pixels a side");
  png_image_free(&image);
  return ok;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) std::fprintf(stderr, "tessera-assets: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (!options_parse(argc, argv, &o)) {
    bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: tessera-assets DIR [WxH] [--wallpaper PICTURE.png]\n");
    return help ? 0 : 2;
  }
  uint16_t width = uint16_t(o.width), height = uint16_t(o.height);
  std::vector<uint8_t> wallpaper;
  if (o.picture) {
    assets_picture picture;
    if (!picture_read(o.picture, &picture)) return 1;
    wallpaper = tga_write_rle24(assets_picture_cover(picture, width, height), width, height);
  } else {
    wallpaper = assets_wallpaper_tga(width, height);
  }
  std::error_code error;
  std::filesystem::create_directories(o.directory, error);
  bool ok = write_file(o.directory + "/wallpaper.tga", wallpaper);
  ok = write_file(o.directory + "/cursor.tga", assets_cursor_tga()) && ok;
  return ok ? 0 : 1;
}
