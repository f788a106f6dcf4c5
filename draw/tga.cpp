// The TGA decoder: types 1, 2, 9 and 10 at 24 or 32 bits. Start at tga_decode. The file is
// outside input (it comes from storage), so it is read through one bounded cursor and every
// value is checked against the byte count before it is touched. A pixel the file does not hold
// (data that ends early, a colour-map index past the map) keeps what the target held before.
#include "draw/tga.h"

#include "draw/blend.h"

namespace tessera {

namespace {

struct tga_stream;

// One decode: the cursor over the file, the colour map, and the write position in the target
// counted in stored rows and columns (stored row n is output row H - 1 - n when bottom-up).
struct tga_stream {
  const uint8_t* file;
  uint64_t length;
  uint64_t position;  // never above length
  const uint8_t* map;
  uint64_t map_entries;  // entries that are both announced and present before the end
  uint64_t entry_bytes;
  uint32_t* pixels;
  uint64_t width;
  uint64_t height;
  bool bottom_up;
  uint64_t row;  // stored rows complete; the image is full when it reaches height
  uint64_t column;
};

uint64_t tga_u16(const uint8_t* bytes) {
  return uint64_t(bytes[0]) | uint64_t(bytes[1]) << 8;
}

template <uint64_t BYTES>
uint32_t tga_color(const uint8_t* value) {
  uint32_t alpha = BYTES == 4 ? uint32_t(value[3]) << 24 : 0xFF000000u;
  return alpha | uint32_t(value[2]) << 16 | uint32_t(value[1]) << 8 | value[0];
}

// Turns one stored value (a pixel, or a colour-map index) into a pixel; false when the value
// names no colour the file holds, and the target pixel is then left alone.
template <uint64_t BYTES>
bool tga_convert_true(const tga_stream&, const uint8_t* value, uint32_t& pixel) {
  pixel = tga_color<BYTES>(value);
  return true;
}

template <uint64_t BYTES>
bool tga_convert_mapped(const tga_stream& stream, const uint8_t* value, uint32_t& pixel) {
  if (*value >= stream.map_entries) return false;
  pixel = tga_color<BYTES>(stream.map + uint64_t(*value) * BYTES);
  return true;
}

// The same for n values stored one after another, into n pixels. 32-bit values are the pixels' own
// bytes in memory order (B, G, R, A: 0xAARRGGBB read little endian), so they are copied as they
// are.
void tga_span_true_32(const tga_stream&, const uint8_t* values, uint32_t* out, uint64_t n) {
  __builtin_memcpy(out, values, n * 4);
}

// Each 24-bit value but the last is read as four bytes, the fourth (the next value's first)
// replaced by alpha 255; the last one's fourth byte may lie past the file.
void tga_span_true_24(const tga_stream&, const uint8_t* values, uint32_t* out, uint64_t n) {
  if (n == 0) return;
  for (uint64_t i = 0; i + 1 < n; i++) {
    uint32_t value;
    __builtin_memcpy(&value, values + i * 3, 4);
    out[i] = value | 0xFF000000u;
  }
  out[n - 1] = tga_color<3>(values + (n - 1) * 3);
}

template <uint64_t BYTES>
void tga_span_mapped(const tga_stream& stream, const uint8_t* values, uint32_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; i++) tga_convert_mapped<BYTES>(stream, values + i, out[i]);
}

// A type's values at one depth: colour-map indices of one byte, or pixels of BYTES bytes. The
// decoding below is compiled once per kind, so that no value goes through a function pointer.
template <uint64_t BYTES, bool MAPPED>
struct tga_values_of {
  static constexpr uint64_t value_bytes = MAPPED ? 1 : BYTES;
  static bool one(const tga_stream& stream, const uint8_t* value, uint32_t& pixel) {
    return MAPPED ? tga_convert_mapped<BYTES>(stream, value, pixel)
                  : tga_convert_true<BYTES>(stream, value, pixel);
  }
  static void span(const tga_stream& stream, const uint8_t* values, uint32_t* out, uint64_t n) {
    if constexpr (MAPPED) {
      tga_span_mapped<BYTES>(stream, values, out, n);
    } else if constexpr (BYTES == 4) {
      tga_span_true_32(stream, values, out, n);
    } else {
      tga_span_true_24(stream, values, out, n);
    }
  }
};

// The next n pixels of the current stored row (n never crosses the row end); the caller then
// calls tga_advance with the same n.
uint32_t* tga_span(const tga_stream& stream) {
  uint64_t out_row = stream.bottom_up ? stream.height - 1 - stream.row : stream.row;
  return stream.pixels + out_row * stream.width + stream.column;
}

uint64_t tga_span_length(const tga_stream& stream, uint64_t count) {
  uint64_t left = stream.width - stream.column;
  return count < left ? count : left;
}

void tga_advance(tga_stream& stream, uint64_t n) {
  stream.column += n;
  if (stream.column == stream.width) {
    stream.column = 0;
    stream.row++;
  }
}

// count values stored one after another at the cursor. Values past the byte count are not read;
// the bytes of a value cut short by the end are too few to form another packet, so the stream
// ends there.
template <class VALUES>
void tga_values(tga_stream& stream, uint64_t count) {
  uint64_t present = (stream.length - stream.position) / VALUES::value_bytes;
  if (count > present) count = present;
  while (count > 0 && stream.row < stream.height) {
    uint64_t n = tga_span_length(stream, count);
    VALUES::span(stream, stream.file + stream.position, tga_span(stream), n);
    stream.position += n * VALUES::value_bytes;
    tga_advance(stream, n);
    count -= n;
  }
}

// One value repeated count times: a fill; a value cut short by the end decodes nothing.
template <class VALUES>
void tga_repeat(tga_stream& stream, uint64_t count) {
  if (stream.length - stream.position < VALUES::value_bytes) return;
  uint32_t pixel = 0;
  bool known = VALUES::one(stream, stream.file + stream.position, pixel);
  stream.position += VALUES::value_bytes;
  while (count > 0 && stream.row < stream.height) {
    uint64_t n = tga_span_length(stream, count);
    uint32_t* out = tga_span(stream);
    if (known) fill_span(out, n, pixel);
    tga_advance(stream, n);
    count -= n;
  }
}

// Types 1 and 2: the whole image is one sequence of W x H values.
template <class VALUES>
void tga_decode_plain(tga_stream& stream) {
  tga_values<VALUES>(stream, stream.width * stream.height);
}

// Decodes packets for as long as each lies wholly inside the current row and the file (most do),
// without the row-end and end-of-file bookkeeping; stops before the first that does not.
template <class VALUES>
void tga_packets_inside_row(tga_stream& stream) {
  const uint8_t* file = stream.file;
  uint64_t length = stream.length;
  uint64_t position = stream.position;
  uint64_t column = stream.column;
  uint64_t width = stream.width;
  uint32_t* row = tga_span(stream) - column;
  while (position < length) {
    uint8_t header = file[position];
    uint64_t count = uint64_t(header & 0x7F) + 1;
    bool run = header & 0x80;
    uint64_t bytes = run ? VALUES::value_bytes : count * VALUES::value_bytes;
    if (count >= width - column || bytes >= length - position) break;
    const uint8_t* values = file + position + 1;
    uint32_t pixel;
    if (!run) {
      VALUES::span(stream, values, row + column, count);
    } else if (VALUES::one(stream, values, pixel)) {
      fill_span(row + column, count, pixel);
    }
    position += 1 + bytes;
    column += count;
  }
  stream.position = position;
  stream.column = column;
}

// Types 9 and 10: packets of a one-byte header (count - 1 in the low seven bits, the top bit
// set for a run) and their values. Packets may cross row ends; values beyond W x H are dropped.
template <class VALUES>
void tga_decode_packets(tga_stream& stream) {
  while (stream.row < stream.height && stream.position < stream.length) {
    tga_packets_inside_row<VALUES>(stream);
    if (stream.position == stream.length) return;
    uint8_t header = stream.file[stream.position++];
    uint64_t count = uint64_t(header & 0x7F) + 1;
    if (header & 0x80) {
      tga_repeat<VALUES>(stream, count);
    } else {
      tga_values<VALUES>(stream, count);
    }
  }
}

// Whether the header suits the type. A map starts at index 0 and holds at most 255 entries (the
// length's high byte is 0); a true-colour image has none. Values are of 24 or 32 bits.
uint8_t tga_depth_fault(uint8_t bits) {
  return bits == 24 || bits == 32 ? TGA_FAULT_NONE : TGA_FAULT_DEPTH;
}

uint8_t tga_fault_mapped(const uint8_t* header) {
  if (tga_u16(header + TGA_MAP_FIRST) != 0 || header[TGA_MAP_LENGTH + 1] != 0) return TGA_FAULT_MAP;
  return tga_depth_fault(header[TGA_MAP_ENTRY_BITS]);
}

uint8_t tga_fault_true(const uint8_t* header) {
  if (tga_u16(header + TGA_MAP_LENGTH) != 0 || header[TGA_MAP_TYPE] != 0) return TGA_FAULT_MAP;
  return tga_depth_fault(header[TGA_DEPTH]);
}

using tga_decoder = void (*)(tga_stream& stream);

struct tga_type {
  uint8_t image_type;
  bool mapped;
  uint8_t (*fault)(const uint8_t* header);
  uint64_t depth_at;  // the header byte that gives the bits of a pixel or map entry
  tga_decoder decode_24;
  tga_decoder decode_32;
};

using tga_mapped_24 = tga_values_of<3, true>;
using tga_mapped_32 = tga_values_of<4, true>;
using tga_true_24 = tga_values_of<3, false>;
using tga_true_32 = tga_values_of<4, false>;

constexpr tga_type TGA_TYPES[] = {
    // type mapped fault  depth  24 bits, 32 bits
    {1, true, tga_fault_mapped, TGA_MAP_ENTRY_BITS, tga_decode_plain<tga_mapped_24>,
     tga_decode_plain<tga_mapped_32>},
    {2, false, tga_fault_true, TGA_DEPTH, tga_decode_plain<tga_true_24>,
     tga_decode_plain<tga_true_32>},
    {9, true, tga_fault_mapped, TGA_MAP_ENTRY_BITS, tga_decode_packets<tga_mapped_24>,
     tga_decode_packets<tga_mapped_32>},
    {10, false, tga_fault_true, TGA_DEPTH, tga_decode_packets<tga_true_24>,
     tga_decode_packets<tga_true_32>},
};

const tga_type* tga_type_of(uint8_t image_type) {
  for (const tga_type& type : TGA_TYPES) {
    if (type.image_type == image_type) return &type;
  }
  return nullptr;
}

// The colour map starts right after the image-ID field. Entries that would reach past the byte
// count do not exist for the decoder, so an index naming one is undecodable like an index past
// the announced length.
void tga_locate_map(tga_stream& stream, const uint8_t* header) {
  uint64_t start = TGA_HEADER_BYTES + header[TGA_ID_LENGTH];
  uint64_t announced = tga_u16(header + TGA_MAP_LENGTH);
  uint64_t present = start < stream.length ? (stream.length - start) / stream.entry_bytes : 0;
  stream.map = stream.file + start;
  stream.map_entries = announced < present ? announced : present;
}

}  // namespace

// A file shorter than its header has no header to accept.
uint8_t tga_check(const uint8_t* file, uint64_t length) {
  if (!file || length < TGA_HEADER_BYTES) return TGA_FAULT_SHORT;
  if (tga_u16(file + TGA_WIDTH) == 0 || tga_u16(file + TGA_HEIGHT) == 0) return TGA_FAULT_EMPTY;
  const tga_type* type = tga_type_of(file[TGA_IMAGE_TYPE]);
  return type ? type->fault(file) : TGA_FAULT_TYPE;
}

uint64_t tga_decode(const uint8_t* file, uint32_t* pixels, uint64_t length) {
  if (tga_check(file, length) != TGA_FAULT_NONE) return 0;
  uint64_t width = tga_u16(file + TGA_WIDTH);
  uint64_t height = tga_u16(file + TGA_HEIGHT);
  const tga_type* type = tga_type_of(file[TGA_IMAGE_TYPE]);
  uint64_t bits = file[type->depth_at];

  // Sizes stay far inside 64 bits: width and height below 2^16, at most 255 map entries of four
  // bytes and 255 ID bytes, so no product below can wrap.
  tga_stream stream{};
  stream.file = file;
  stream.length = length;
  stream.entry_bytes = type->mapped ? bits / 8 : 0;
  if (type->mapped) tga_locate_map(stream, file);
  stream.pixels = pixels;
  stream.width = width;
  stream.height = height;
  stream.bottom_up = tga_u16(file + TGA_Y_ORIGIN) == 0;

  uint64_t map_bytes =
      file[TGA_MAP_TYPE] != 0 ? tga_u16(file + TGA_MAP_LENGTH) * stream.entry_bytes : 0;
  uint64_t data = TGA_HEADER_BYTES + file[TGA_ID_LENGTH] + map_bytes;
  stream.position = data < length ? data : length;
  (bits == 32 ? type->decode_32 : type->decode_24)(stream);
  return 1;
}

tga_info_result tga_info(const uint8_t* file, uint64_t length) {
  tga_info_result info{};
  if (file && length > TGA_IMAGE_TYPE) info.image_type = file[TGA_IMAGE_TYPE];
  if (file && length >= TGA_HEIGHT + 2) {
    info.width = uint16_t(tga_u16(file + TGA_WIDTH));
    info.height = uint16_t(tga_u16(file + TGA_HEIGHT));
  }
  return info;
}

}  // namespace tessera
