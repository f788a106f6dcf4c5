// PNG files through libpng. libpng reports errors by long jump; everything that must be freed
// is set up before the jump point.
#include "script/png.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosted/files.h"
#include "hosted/quote.h"

namespace {

// Lives in png_write's frame, outside encode, so the text on_error stores is still there for the
// message printed after a failed encode.
struct png_failure {
  std::string message;
};

// Must not return to libpng: the message is copied first, then the jump lands at the setjmp in
// encode, which sees 1 and skips to the cleanup.
void on_error(png_structp png, png_const_charp message) {
  static_cast<png_failure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// One row of 0xAARRGGBB pixels as R, G, B (and A) bytes.
void pack_row(const uint32_t* pixels, uint32_t width, bool keep_alpha, uint8_t* row) {
  for (uint32_t x = 0; x < width; x++) {
    uint32_t p = pixels[x];
    *row++ = uint8_t(p >> 16);
    *row++ = uint8_t(p >> 8);
    *row++ = uint8_t(p);
    // Alpha goes last although it is the top byte of the pixel: 0x80FF4000 becomes FF 40 00 80, or
    // FF 40 00 without alpha.
    if (keep_alpha) *row++ = uint8_t(p >> 24);
  }
}

bool encode(std::FILE* file, const uint32_t* pixels, uint32_t width, uint32_t height,
            bool keep_alpha, png_failure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Built before setjmp, so a long jump skips no constructor and the buffer is freed on the normal
  // return.
  std::vector<uint8_t> row(uint64_t(width) * (keep_alpha ? 4 : 3));
  volatile bool written = false;  // set after setjmp, read after a long jump
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, keep_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; y++) {
      // Rows lie end to end without padding; the 64-bit product keeps the offset from wrapping at
      // 32 bits.
      pack_row(pixels + uint64_t(y) * width, width, keep_alpha, row.data());
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
    written = true;
  }
  if (!png) failure.message = "out of memory";
  // Reached after success and after a jump alike.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return written;
}

}  // namespace

bool png_write(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height,
               bool keep_alpha) {
  std::string reason;
  int fd = host_file_create(path, reason);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!file) {
    if (fd >= 0) {
      // Read before close, which may change errno.
      reason = std::strerror(errno);
      close(fd);
    }
    std::fprintf(stderr, "tessera: cannot write %s: %s\n",
                 host_quote(path, HOST_QUOTE_PATH_BYTES).c_str(), reason.c_str());
    return false;
  }
  png_failure failure;
  bool written = encode(file, pixels, width, height, keep_alpha, failure);
  // fclose runs even after a failed encode; its flush can reveal a write error, which is reported
  // only when no earlier one exists.
  if (std::fclose(file) != 0 && written) {
    failure.message = std::strerror(errno);
    written = false;
  }
  if (!written)
    std::fprintf(stderr, "tessera: cannot write %s: %s\n",
                 host_quote(path, HOST_QUOTE_PATH_BYTES).c_str(), failure.message.c_str());
  return written;
}
