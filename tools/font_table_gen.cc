// Builds the character generator's glyph tables from two X11 PCF fonts, read through FreeType: an
// 8x16 JIS X 0201 font for single bytes and a 16x16 JIS X 0208 font for Shift_JIS pairs.  Every
// glyph is placed in its 16-row cell by its bitmap's offsets from the font's ascent, and written
// as C++ arrays that src/graphics/font_data.h declares.
//
// Usage: font_table_gen SINGLE_BYTE.pcf[.gz] JIS_X_0208.pcf[.gz] OUTPUT.cc
// Exits 1 with a message naming the file when a font is missing or malformed.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int cell_height = 16;
constexpr int jis_cells = 94;

// What went wrong with one font file, for the message.
struct font_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// FreeType's own words for its error codes; Debian's build leaves FT_Error_String out.
std::string freetype_reason(FT_Error error) {
  struct reason {
    FT_Error code;
    const char* text;
  };
  // clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST static const reason reasons[] = {
#define FT_ERROR_END_LIST };
#include FT_ERRORS_H
  // clang-format on
  for (const reason& r : reasons) {
    if (r.code == FT_ERROR_BASE(error)) return std::string("FreeType: ") + r.text;
  }
  return "FreeType error " + std::to_string(error);
}

struct freetype_closer {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using library_ptr = std::unique_ptr<FT_LibraryRec_, freetype_closer>;
using face_ptr = std::unique_ptr<FT_FaceRec_, freetype_closer>;

// Opens one font, checks that it holds `registry` characters 16 dots high and selects its own
// encoding, so that a character code is byte1 << 8 | byte2 as the font lists it.
face_ptr load_font(FT_Library library, const std::string& path, const char* registry) {
  FT_Face raw = nullptr;
  // FreeType opens .pcf.gz itself, as well as an uncompressed .pcf.
  const FT_Error error = FT_New_Face(library, path.c_str(), 0, &raw);
  if (FT_ERROR_BASE(error) == FT_Err_Cannot_Open_Resource) throw font_error("cannot open the file");
  // FreeType's PCF reader gives up on a damaged font with the same code as on a stranger.
  if (FT_ERROR_BASE(error) == FT_Err_Unknown_File_Format) {
    throw font_error("is damaged or is not a PCF font");
  }
  if (error != 0) throw font_error("cannot be read (" + freetype_reason(error) + ")");
  face_ptr face(raw);
  if (std::strcmp(FT_Get_Font_Format(raw), "PCF") != 0) {
    throw font_error(std::string("is a ") + FT_Get_Font_Format(raw) + " font, not a PCF font");
  }

  const char* encoding = nullptr;
  const char* font_registry = nullptr;
  std::string reg;
  if (FT_Get_BDF_Charset_ID(raw, &encoding, &font_registry) == 0 && font_registry != nullptr) {
    reg = font_registry;
  }
  std::string upper = reg;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper.compare(0, std::strlen(registry), registry) != 0) {
    throw font_error("holds " + (reg.empty() ? std::string("unnamed") : reg) + " characters, not " +
                     registry);
  }

  // A PCF face has one strike, and one charmap in the font's own codes.
  if (raw->num_fixed_sizes < 1 || FT_Select_Size(raw, 0) != 0) {
    throw font_error("has no bitmap strike");
  }
  if (raw->num_charmaps < 1 || FT_Set_Charmap(raw, raw->charmaps[0]) != 0) {
    throw font_error("has no character map");
  }
  const long ascent = raw->size->metrics.ascender / 64;
  const long descent = -raw->size->metrics.descender / 64;
  if (ascent < 0 || ascent > cell_height || ascent + descent != cell_height) {
    throw font_error("is not a 16-dot font (ascent " + std::to_string(ascent) + ", descent " +
                     std::to_string(descent) + ")");
  }
  return face;
}

// Places the glyph of `code` in a cell `cell_width` pixels wide and 16 high whose top row lies
// the font's ascent above the base line.  Returns false when the font has no glyph for the code,
// else adds to `outside` how many set pixels fell outside the cell.
bool render(FT_Face face, FT_ULong code, int cell_width, uint8_t* cell, int& outside) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04lX", static_cast<unsigned long>(code));
  const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
  if (error != 0) {
    throw font_error(std::string("has a damaged glyph for code ") + hex + " (" +
                     freetype_reason(error) + ")");
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0) {
    throw font_error(std::string("gives the glyph for code ") + hex +
                     " in other than top-down rows of one bit a pixel");
  }
  const int ascent = int(face->size->metrics.ascender / 64);
  const int bytes_per_row = cell_width / 8;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const uint8_t* row = bitmap.buffer + size_t{r} * unsigned(bitmap.pitch);
    const long y = long{ascent} - slot->bitmap_top + long(r);
    for (unsigned c = 0; c < bitmap.width; ++c) {
      if (!(row[c / 8] & (0x80 >> (c % 8)))) continue;
      const long x = long{slot->bitmap_left} + long(c);
      if (x < 0 || x >= cell_width || y < 0 || y >= cell_height) {
        ++outside;
        continue;
      }
      cell[y * bytes_per_row + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return true;
}

void emit_table(std::string& out, const char* name, const std::vector<uint8_t>& cells,
                const std::vector<bool>& present, size_t cell_bytes) {
  char hex[8];
  out += "const uint8_t ";
  out += name;
  out += "[" + std::to_string(present.size()) + "][" + std::to_string(cell_bytes) + "] = {\n";
  for (size_t i = 0; i < present.size(); ++i) {
    if (!present[i]) {
      out += "    {},\n";
      continue;
    }
    out += "    {";
    for (size_t k = 0; k < cell_bytes; ++k) {
      std::snprintf(hex, sizeof hex, k == 0 ? "0x%02X" : ",0x%02X", cells[i * cell_bytes + k]);
      out += hex;
    }
    out += "},\n";
  }
  out += "};\n";
  out += "const bool ";
  out += name;
  out += "_present[" + std::to_string(present.size()) + "] = {\n";
  for (size_t i = 0; i < present.size(); ++i) {
    out += present[i] ? "1," : "0,";
    if (i % 32 == 31 || i + 1 == present.size()) out += "\n";
  }
  out += "};\n";
}

int fail(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "font_table_gen: %s: %s\n", path.c_str(), what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: font_table_gen SINGLE_BYTE.pcf.gz JIS_X_0208.pcf.gz OUTPUT.cc\n");
    return 2;
  }
  const std::string single_path = argv[1], jis_path = argv[2], out_path = argv[3];

  std::vector<uint8_t> single(size_t{256} * 16, 0), jis(size_t{jis_cells} * jis_cells * 32, 0);
  std::vector<bool> single_present(256, false), jis_present(size_t{jis_cells} * jis_cells, false);
  int outside = 0;
  std::string path;
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) {
    std::fprintf(stderr, "font_table_gen: FreeType cannot start\n");
    return 1;
  }
  const library_ptr library(raw_library);
  try {
    path = single_path;
    const face_ptr sb = load_font(library.get(), path, "JISX0201");
    for (int code = 0; code < 256; ++code) {
      single_present[size_t(code)] =
          render(sb.get(), FT_ULong(code), 8, &single[size_t(code) * 16], outside);
    }

    path = jis_path;
    const face_ptr db = load_font(library.get(), path, "JISX0208");
    for (int row = 1; row <= jis_cells; ++row) {
      for (int cell = 1; cell <= jis_cells; ++cell) {
        const size_t i = size_t(row - 1) * jis_cells + size_t(cell - 1);
        const FT_ULong code = FT_ULong(0x20 + row) << 8 | FT_ULong(0x20 + cell);
        jis_present[i] = render(db.get(), code, 16, &jis[i * 32], outside);
      }
    }
  } catch (const font_error& e) {
    return fail(path, e.what());
  }
  if (outside > 0) {
    std::fprintf(stderr,
                 "font_table_gen: %d set pixels fell outside their cells and were left out\n",
                 outside);
  }

  std::string out =
      "// Made by tools/font_table_gen from the Shinonome 16-dot fonts; do not edit.\n"
      "#include \"graphics/font_data.h\"\n\nnamespace mok::font_data {\n\n";
  emit_table(out, "single", single, single_present, 16);
  out += "\n";
  emit_table(out, "jis", jis, jis_present, 32);
  out += "\n}  // namespace mok::font_data\n";

  // Written beside the target and renamed over it, so a failed run leaves no half table behind.
  const std::string temp_path = out_path + ".tmp";
  std::FILE* f = std::fopen(temp_path.c_str(), "wb");
  if (f == nullptr) return fail(temp_path, "cannot create the file");
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(temp_path.c_str());
    return fail(temp_path, "cannot write the file");
  }
  if (std::rename(temp_path.c_str(), out_path.c_str()) != 0) {
    std::remove(temp_path.c_str());
    return fail(out_path, "cannot replace the file");
  }
  return 0;
}
