// Rasterises the two built-in fonts into the coverage atlas of draw/font_atlas.cpp: DejaVu Sans
// Mono in 8 x 16 cells for FONT_FIXED and DejaVu Sans at the fixed proportional widths for
// FONT_DEFAULT. Both share one vertical layout: the baseline lies under row 12, so capitals and
// digits stand on rows 2 to 12 and descenders reach row 15.
//
// Usage: font_atlas MONO.ttf SANS.ttf OUTPUT.cpp
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "draw/text.h"

using namespace tessera;

namespace {

// The atlas layout the text drawing reads.
constexpr int ATLAS_ROWS = int(FONT_ATLAS_ROWS);
constexpr int ATLAS_STRIDE = int(FONT_ATLAS_STRIDE);
constexpr int DEFAULT_COLUMN = int(FONT_ATLAS_DEFAULT_COLUMN);
constexpr int FIXED_WIDTH = int(FONT_FIXED_WIDTH);
constexpr int FIRST_CHARACTER = FONT_FIRST_CHARACTER;
constexpr int CHARACTER_COUNT = int(FONT_CHARACTER_COUNT);
constexpr int BASELINE_ROW = 13;  // the first row below the baseline
// 15 pixels per em puts DejaVu's cap height (0.729 em) on 11 rows, its x-height on 8.
constexpr int PIXEL_SIZE = 15;
// Brackets are drawn taller so that they span rows 0 or 1 to 15 and enclose a line's ascenders
// and descenders; their width stays that of the 15-pixel face.
constexpr int BRACKET_PIXEL_SIZE = 17;
constexpr const char* BRACKETS = "()[]{}";
// DejaVu Sans is condensed a little to suit the proportional widths below, which are about 0.88
// of its own advances at this size; glyphs still too wide are squeezed further, one by one.
constexpr double SANS_X_SCALE = 0.88;
// The monospaced glyphs keep one column of their cell free so that neighbours never touch; the
// proportional glyphs may use their whole width (their own side bearings already part them, and
// squeezing "v" or "y" by one more column fills their diagonals in).
constexpr int FIXED_INK_ROOM = FIXED_WIDTH - 1;
// Full hinting with the classic TrueType interpreter snaps DejaVu's stems to whole pixels in both
// directions: crisp at this size, where the lighter modes leave every stem grey across 2 columns.
constexpr FT_UInt TRUETYPE_INTERPRETER = TT_INTERPRETER_VERSION_35;
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;

// FONT_DEFAULT's advance widths for characters 32 to 126; the system's text measuring uses them
// as they are, so they are data here and emitted unchanged.
constexpr uint8_t DEFAULT_WIDTHS[CHARACTER_COUNT] = {
    4, 4,  5, 9, 8, 11, 9,  3,  5,  5,  6, 9,  3,  4, 4, 6,  8,  8, 8, 8, 8, 8,  8,  8,
    8, 8,  4, 3, 8, 8,  8,  7,  13, 10, 9, 10, 10, 9, 8, 10, 11, 4, 8, 9, 8, 13, 11, 10,
    9, 10, 9, 9, 9, 10, 10, 13, 9,  9,  9, 4,  6,  4, 6, 7,  5,  8, 8, 8, 8, 8,  5,  8,
    8, 4,  4, 8, 4, 13, 8,  9,  8,  9,  5, 8,  5,  8, 7, 11, 7,  7, 7, 5, 4, 5,  10};

using atlas = std::vector<uint8_t>;

bool bracket(int c) {
  return std::strchr(BRACKETS, c) != nullptr;
}

struct glyph_ink {
  int left = 0;        // first column with ink, in bitmap columns
  int width = 0;       // columns from the first to the last with ink; 0 for a blank glyph
  int top = 0;         // rows of the bitmap above the baseline
  double bearing = 0;  // from the pen to the first column with ink
  double advance = 0;
  int rows = 0;
  int pitch = 0;
  std::vector<uint8_t> pixels;
};

// Renders c with its outline squeezed horizontally by x_scale and measures its ink.
glyph_ink glyph_render(FT_Face face, int c, double x_scale) {
  int height = bracket(c) ? BRACKET_PIXEL_SIZE : PIXEL_SIZE;
  FT_Set_Char_Size(face, std::lround(x_scale * PIXEL_SIZE * 64), height * 64, 72, 72);
  glyph_ink ink;
  if (FT_Load_Char(face, c, LOAD_FLAGS) != 0) return ink;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  ink.top = face->glyph->bitmap_top;
  ink.advance = face->glyph->advance.x / 64.0;
  ink.rows = static_cast<int>(bitmap.rows);
  ink.pitch = static_cast<int>(bitmap.width);
  ink.pixels.resize(static_cast<size_t>(ink.rows) * ink.pitch);
  int first = ink.pitch;
  int last = -1;
  for (int y = 0; y < ink.rows; ++y) {
    for (int x = 0; x < ink.pitch; ++x) {
      uint8_t v = bitmap.buffer[y * bitmap.pitch + x];
      ink.pixels[y * ink.pitch + x] = v;
      if (v != 0) first = std::min(first, x), last = std::max(last, x);
    }
  }
  if (last >= first) ink.left = first, ink.width = last - first + 1;
  ink.bearing = face->glyph->bitmap_left + ink.left;
  return ink;
}

// Renders c so that its ink fits in at most `room` columns: squeezed further while it does not.
glyph_ink glyph_fit(FT_Face face, int c, double x_scale, int room) {
  glyph_ink ink = glyph_render(face, c, x_scale);
  for (int attempt = 0; attempt < 8 && ink.width > room; ++attempt) {
    x_scale *= static_cast<double>(room) / (ink.width + 0.5);
    ink = glyph_render(face, c, x_scale);
  }
  return ink;
}

// Copies the ink into the atlas columns column .. column + width - 1 with the baseline under
// row 12; a glyph entirely below the baseline (the underscore) and the brackets end on row 15.
// Horizontally the glyph keeps the font's own placement with its advance centred in the
// width (for the monospaced face: the ink centred in the cell), pushed inwards where it would
// stick out. Anything that still reaches past the cell is cut.
void glyph_place(atlas& out, int c, int column, int width, const glyph_ink& ink) {
  double natural = ink.bearing + (width - ink.advance) / 2;
  int room = std::max(0, width - ink.width);
  int shift = std::clamp(static_cast<int>(std::lround(natural)), 0, room) - ink.left;
  int first_row = BASELINE_ROW - ink.top;
  if (ink.top <= 0 || bracket(c)) first_row = ATLAS_ROWS - ink.rows;
  for (int y = 0; y < ink.rows; ++y) {
    int row = first_row + y;
    if (row < 0 || row >= ATLAS_ROWS) continue;
    for (int x = 0; x < ink.pitch; ++x) {
      int k = x + shift;
      if (k < 0 || k >= width) continue;
      out[row * ATLAS_STRIDE + column + k] = ink.pixels[y * ink.pitch + x];
    }
  }
}

FT_Face face_open(FT_Library library, const char* path) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path, 0, &face) != 0) {
    std::fprintf(stderr, "font_atlas: cannot open %s\n", path);
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
  return face;
}

// The horizontal squeeze that turns the monospaced face's advance into the 8-column cell.
double fixed_x_scale(FT_Face mono) {
  FT_Load_Char(mono, 'M', FT_LOAD_NO_HINTING);
  return FIXED_WIDTH / (mono->glyph->advance.x / 64.0);
}

void atlas_fill(atlas& out, FT_Face mono, FT_Face sans) {
  double mono_scale = fixed_x_scale(mono);
  int column = DEFAULT_COLUMN;
  for (int i = 0; i < CHARACTER_COUNT; ++i) {
    int c = FIRST_CHARACTER + i;
    glyph_place(out, c, FIXED_WIDTH * i, FIXED_WIDTH,
                glyph_fit(mono, c, mono_scale, FIXED_INK_ROOM));
    int width = DEFAULT_WIDTHS[i];
    glyph_place(out, c, column, width, glyph_fit(sans, c, SANS_X_SCALE, width));
    column += width;
  }
}

void bytes_write(FILE* file, const uint8_t* bytes, int count, int per_line) {
  for (int i = 0; i < count; ++i) {
    std::fprintf(file, "%s%d,", i % per_line == 0 ? "\n    " : " ", bytes[i]);
  }
}

// The ink lists: every glyph's pixels with coverage, row by row and left to right, FONT_FIXED's
// glyphs first, and where each glyph's list starts.
void ink_write(FILE* file, const atlas& out) {
  std::vector<int> starts;
  std::string pixels;
  int count = 0;
  for (int font = 0; font < 2; ++font) {
    int column = font == 0 ? 0 : DEFAULT_COLUMN;
    for (int i = 0; i < CHARACTER_COUNT; ++i) {
      int width = font == 0 ? FIXED_WIDTH : DEFAULT_WIDTHS[i];
      starts.push_back(count);
      for (int row = 0; row < ATLAS_ROWS; ++row) {
        for (int k = 0; k < width; ++k) {
          int coverage = out[row * ATLAS_STRIDE + column + k];
          if (coverage == 0) continue;
          char pixel[32];
          std::snprintf(pixel, sizeof pixel, "%s{%d, %d, %d},", count % 8 == 0 ? "\n    " : " ",
                        row, k, coverage);
          pixels += pixel;
          ++count;
        }
      }
      column += width;
    }
  }
  starts.push_back(count);
  std::fputs("\n};\n\nconst uint16_t font_ink_start[2 * FONT_CHARACTER_COUNT + 1] = {", file);
  for (size_t i = 0; i < starts.size(); ++i) {
    std::fprintf(file, "%s%d,", i % 12 == 0 ? "\n    " : " ", starts[i]);
  }
  std::fprintf(file, "\n};\n\nconst font_ink_pixel font_ink[%d] = {", count);
  std::fputs(pixels.c_str(), file);
}

bool atlas_write(const atlas& out, const char* path) {
  FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "font_atlas: cannot write %s\n", path);
    return false;
  }
  std::fputs(
      "// The glyphs of FONT_FIXED (DejaVu Sans Mono) and FONT_DEFAULT (DejaVu Sans), rasterised\n"
      "// by tools/font_atlas from Debian's fonts-dejavu-core. Generated: do not edit. Remake "
      "with\n"
      "//   cmake --build BUILD --target font_atlas_update\n"
      "// which runs\n"
      "//   BUILD/tools/font_atlas/font_atlas /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\n"
      "//     /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf draw/font_atlas.cpp\n"
      "// clang-format off\n"
      "#include \"draw/text.h\"\n\n"
      "namespace tessera {\n\n"
      "const uint8_t font_widths[FONT_CHARACTER_COUNT] = {",
      file);
  bytes_write(file, DEFAULT_WIDTHS, CHARACTER_COUNT, 16);
  std::fputs("\n};\n\nconst uint8_t font_atlas[FONT_ATLAS_ROWS * FONT_ATLAS_STRIDE] = {", file);
  for (int row = 0; row < ATLAS_ROWS; ++row) {
    std::fprintf(file, "\n    // row %d", row);
    bytes_write(file, out.data() + row * ATLAS_STRIDE, ATLAS_STRIDE, 24);
  }
  ink_write(file, out);
  std::fputs("\n};\n\n}  // namespace tessera\n", file);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: font_atlas MONO.ttf SANS.ttf OUTPUT.cpp\n");
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return 1;
  FT_Property_Set(library, "truetype", "interpreter-version", &TRUETYPE_INTERPRETER);
  FT_Face mono = face_open(library, argv[1]);
  FT_Face sans = face_open(library, argv[2]);
  if (mono == nullptr || sans == nullptr) return 1;
  atlas out(ATLAS_ROWS * ATLAS_STRIDE, 0);
  atlas_fill(out, mono, sans);
  bool written = atlas_write(out, argv[3]);
  FT_Done_Face(mono);
  FT_Done_Face(sans);
  FT_Done_FreeType(library);
  return written ? 0 : 1;
}
