// A PNG writer in a few lines: filter byte 0 before every row, the rows in stored deflate blocks
// of at most 65535 bytes, CRC-32 per chunk and Adler-32 over the raw data.
#include "png_store.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void put32(bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < length; i++) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void chunk(bytes& out, const char* type, const bytes& data) {
  put32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks: header 0x78 0x01, blocks, Adler-32 of the raw data.
bytes zlib_stored(const bytes& raw) {
  bytes out = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  size_t at = 0;
  do {
    size_t length = std::min<size_t>(raw.size() - at, 65535);
    out.push_back(at + length == raw.size() ? 1 : 0);
    for (uint16_t v : {uint16_t(length), uint16_t(~length)}) {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    }
    out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + length));
    at += length;
  } while (at < raw.size());
  put32(out, b << 16 | a);
  return out;
}

}  // namespace

bool png_store(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height) {
  bytes raw;
  for (uint32_t y = 0; y < height; y++) {
    raw.push_back(0);  // filter: none
    for (uint32_t x = 0; x < width; x++) {
      uint32_t p = pixels[uint64_t(y) * width + x];
      raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  }
  bytes header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", zlib_stored(raw));
  chunk(file, "IEND", {});
  std::FILE* out = std::fopen(path, "wb");
  bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (out && std::fclose(out) != 0) written = false;
  return written;
}
