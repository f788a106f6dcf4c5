// tessera-assets: writes the built-in "wallpaper.tga" and "cursor.tga" into a directory.
// Usage: tessera-assets DIR [WxH]   (default size 1024x768)
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/assets/assets.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) std::fprintf(stderr, "tessera-assets: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 1024, height = 768;
  char end = 0;
  if (argc < 2 || argc > 3 ||
      (argc == 3 && (std::sscanf(argv[2], "%ux%u%c", &width, &height, &end) != 2 || width == 0 ||
                     height == 0 || width > 65535 || height > 65535))) {
    std::fprintf(stderr, "usage: tessera-assets DIR [WxH]\n");
    return 2;
  }
  std::string directory = argv[1];
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  bool ok = write_file(directory + "/wallpaper.tga",
                       assets_wallpaper_tga(uint16_t(width), uint16_t(height)));
  ok = write_file(directory + "/cursor.tga", assets_cursor_tga()) && ok;
  return ok ? 0 : 1;
}
