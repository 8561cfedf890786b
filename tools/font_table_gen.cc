// Builds the character generator's glyph tables from two X11 PCF fonts: an 8x16 JIS X 0201 font
// for single bytes and a 16x16 JIS X 0208 font for Shift_JIS pairs.  Every glyph is placed in
// its 16-row cell by its metrics, relative to the font's ascent, and written as C++ arrays that
// src/platform/font_data.h declares.
//
// Usage: font_table_gen SINGLE_BYTE.pcf[.gz] JIS_X_0208.pcf[.gz] OUTPUT.cc
// Exits 1 with a message naming the file when a font is missing or malformed.
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int cell_height = 16;
constexpr int jis_cells = 94;

// What went wrong with one font file, for the message.
struct font_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The table types and format bits of the PCF format.
constexpr uint32_t pcf_properties = 1u << 0;
constexpr uint32_t pcf_accelerators = 1u << 1;
constexpr uint32_t pcf_metrics = 1u << 2;
constexpr uint32_t pcf_bitmaps = 1u << 3;
constexpr uint32_t pcf_bdf_encodings = 1u << 5;
constexpr uint32_t pcf_bdf_accelerators = 1u << 8;

constexpr uint32_t pcf_glyph_pad_mask = 3u << 0;  // rows padded to 1 << n bytes
constexpr uint32_t pcf_byte_order_msb = 1u << 2;  // most significant byte first
constexpr uint32_t pcf_bit_order_msb = 1u << 3;   // most significant bit leftmost
constexpr uint32_t pcf_scan_unit_mask = 3u << 4;  // bytes swapped in units of 1 << n
constexpr uint32_t pcf_compressed_metrics = 1u << 8;
constexpr uint16_t pcf_no_glyph = 0xFFFF;

std::vector<uint8_t> read_whole_file(const std::string& path) {
  // gzread passes a file that is not compressed through unchanged.
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) throw font_error("cannot open the file");
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(f);
  if (failed) throw font_error("cannot read the file (damaged gzip data?)");
  return data;
}

// A bounds-checked cursor over one table of the file, reading in the table's byte order.
class table_reader {
 public:
  table_reader(const std::vector<uint8_t>& data, size_t offset, size_t size, const char* name)
      : data_(data), pos_(offset), end_(offset), name_(name) {
    // Some font writers give the last table a size that runs past the end of the file, so the
    // table is taken to end where the file does; every read is checked against that end.
    if (offset > data.size()) fail("lies beyond the end of the file");
    end_ = size > data.size() - offset ? data.size() : offset + size;
    format_ = u32_lsb();
  }

  uint32_t format() const { return format_; }
  size_t position() const { return pos_; }
  void seek(size_t offset_in_file) {
    if (offset_in_file > end_) fail("is cut short");
    pos_ = offset_in_file;
  }
  void skip(size_t n) {
    if (n > end_ - pos_) fail("is cut short");
    pos_ += n;
  }

  uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  uint16_t u16() {
    need(2);
    const uint8_t a = data_[pos_], b = data_[pos_ + 1];
    pos_ += 2;
    return msb() ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t byte = data_[pos_ + (msb() ? i : 3 - i)];
      v = v << 8 | byte;
    }
    pos_ += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }

  // The next n bytes of the table.
  const uint8_t* bytes(size_t n) {
    need(n);
    const uint8_t* p = data_.data() + pos_;
    pos_ += n;
    return p;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw font_error(std::string("the ") + name_ + " table " + what);
  }

 private:
  bool msb() const { return (format_ & pcf_byte_order_msb) != 0; }
  void need(size_t n) const {
    if (n > end_ - pos_) fail("is cut short");
  }
  // The format word that opens every table is always least significant byte first.
  uint32_t u32_lsb() {
    need(4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | data_[pos_ + i];
    pos_ += 4;
    return v;
  }

  const std::vector<uint8_t>& data_;
  size_t pos_;
  size_t end_;
  const char* name_;
  uint32_t format_ = 0;
};

struct metric {
  int left_bearing = 0, right_bearing = 0, ascent = 0, descent = 0;
};

// One font as far as the character generator needs it.
struct pcf_font {
  std::string registry;  // CHARSET_REGISTRY, e.g. "JISX0208.1983"
  int ascent = 0, descent = 0;
  std::vector<metric> metrics;
  // The bitmaps, most significant bit leftmost; glyph g's rows begin at bitmap_data[offset[g]],
  // stride[g] bytes a row.
  std::vector<uint8_t> bitmap_data;
  std::vector<size_t> offset;
  std::vector<size_t> stride;
  int min_byte2 = 0, max_byte2 = -1, min_byte1 = 0, max_byte1 = -1;
  std::vector<uint16_t> glyph_index;

  // The glyph of code (byte1, byte2), or -1.
  int glyph_of(int byte1, int byte2) const {
    if (byte1 < min_byte1 || byte1 > max_byte1 || byte2 < min_byte2 || byte2 > max_byte2) {
      return -1;
    }
    const size_t i =
        size_t(byte1 - min_byte1) * size_t(max_byte2 - min_byte2 + 1) + size_t(byte2 - min_byte2);
    const uint16_t g = glyph_index[i];
    return g == pcf_no_glyph ? -1 : g;
  }
};

struct toc_entry {
  uint32_t type, format, size, offset;
};

class pcf_parser {
 public:
  explicit pcf_parser(const std::vector<uint8_t>& data) : data_(data) {
    if (data.size() < 8 || std::memcmp(data.data(),
                                       "\x01"
                                       "fcp",
                                       4) != 0) {
      throw font_error("is not a PCF font");
    }
    const uint32_t count = lsb32(4);
    if (count == 0 || count > 64 || 8 + size_t{count} * 16 > data.size()) {
      throw font_error("has a damaged table of contents");
    }
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = 8 + size_t{i} * 16;
      toc_.push_back({lsb32(at), lsb32(at + 4), lsb32(at + 8), lsb32(at + 12)});
    }
  }

  pcf_font parse() {
    pcf_font font;
    read_properties(font);
    read_accelerators(font);
    read_metrics(font);
    read_bitmaps(font);
    read_encodings(font);
    return font;
  }

 private:
  uint32_t lsb32(size_t at) const {
    return uint32_t(data_[at]) | uint32_t(data_[at + 1]) << 8 | uint32_t(data_[at + 2]) << 16 |
           uint32_t(data_[at + 3]) << 24;
  }

  const toc_entry* find(uint32_t type) const {
    for (const toc_entry& e : toc_) {
      if (e.type == type) return &e;
    }
    return nullptr;
  }

  table_reader open(uint32_t type, const char* name) const {
    const toc_entry* e = find(type);
    if (e == nullptr) throw font_error(std::string("has no ") + name + " table");
    table_reader t(data_, e->offset, e->size, name);
    if (t.format() != e->format) t.fail("disagrees with the table of contents about its format");
    return t;
  }

  void read_properties(pcf_font& font) const {
    table_reader t = open(pcf_properties, "properties");
    const int32_t count = t.i32();
    if (count < 0 || count > 4096) t.fail("has a bad property count");
    struct property {
      uint32_t name;
      bool is_string;
      uint32_t value;
    };
    std::vector<property> props;
    for (int32_t i = 0; i < count; ++i) {
      property p;
      p.name = t.u32();
      p.is_string = t.u8() != 0;
      p.value = t.u32();
      props.push_back(p);
    }
    if (count % 4 != 0) t.skip(4 - count % 4);
    const uint32_t strings_size = t.u32();
    const uint8_t* strings = t.bytes(strings_size);
    const auto string_at = [&](uint32_t offset) {
      if (offset >= strings_size) t.fail("names a string beyond its end");
      const void* nul = std::memchr(strings + offset, 0, strings_size - offset);
      if (nul == nullptr) t.fail("has a string without its end");
      return std::string(reinterpret_cast<const char*>(strings + offset));
    };
    for (const property& p : props) {
      if (p.is_string && string_at(p.name) == "CHARSET_REGISTRY")
        font.registry = string_at(p.value);
    }
  }

  void read_accelerators(pcf_font& font) const {
    const bool bdf = find(pcf_bdf_accelerators) != nullptr;
    table_reader t = open(bdf ? pcf_bdf_accelerators : pcf_accelerators, "accelerators");
    t.skip(8);  // the flags: no overlap, constant metrics and so on
    font.ascent = t.i32();
    font.descent = t.i32();
  }

  void read_metrics(pcf_font& font) const {
    table_reader t = open(pcf_metrics, "metrics");
    const bool compressed = (t.format() & pcf_compressed_metrics) != 0;
    const int32_t count = compressed ? t.i16() : t.i32();
    if (count <= 0 || count > 65535) t.fail("has a bad glyph count");
    for (int32_t i = 0; i < count; ++i) {
      metric m;
      if (compressed) {
        m.left_bearing = int(t.u8()) - 0x80;
        m.right_bearing = int(t.u8()) - 0x80;
        t.u8();  // the advance width
        m.ascent = int(t.u8()) - 0x80;
        m.descent = int(t.u8()) - 0x80;
      } else {
        m.left_bearing = t.i16();
        m.right_bearing = t.i16();
        t.i16();  // the advance width
        m.ascent = t.i16();
        m.descent = t.i16();
        t.u16();  // attributes
      }
      if (m.right_bearing < m.left_bearing || m.ascent + m.descent < 0) {
        t.fail("has a glyph with a negative size");
      }
      font.metrics.push_back(m);
    }
  }

  void read_bitmaps(pcf_font& font) const {
    table_reader t = open(pcf_bitmaps, "bitmaps");
    const uint32_t format = t.format();
    const int32_t count = t.i32();
    if (count < 0 || size_t(count) != font.metrics.size()) {
      t.fail("does not have one bitmap for each glyph");
    }
    std::vector<uint32_t> offsets;
    offsets.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) offsets.push_back(t.u32());
    uint32_t sizes[4];
    for (uint32_t& s : sizes) s = t.u32();
    const uint32_t size = sizes[format & pcf_glyph_pad_mask];
    const uint8_t* raw = t.bytes(size);

    // Bring the bits to the order the tables use: most significant bit leftmost, bytes in
    // screen order.  A unit whose bytes run the other way from its bits is turned round.
    font.bitmap_data.assign(raw, raw + size);
    std::vector<uint8_t>& bits = font.bitmap_data;
    const bool bit_msb = (format & pcf_bit_order_msb) != 0;
    const bool byte_msb = (format & pcf_byte_order_msb) != 0;
    if (!bit_msb) {
      for (uint8_t& b : bits) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r = uint8_t(r | ((b >> i) & 1) << (7 - i));
        b = r;
      }
    }
    const size_t unit = size_t{1} << ((format & pcf_scan_unit_mask) >> 4);
    if (bit_msb != byte_msb && unit > 1) {
      for (size_t i = 0; i + unit <= bits.size(); i += unit) {
        for (size_t k = 0; k < unit / 2; ++k) std::swap(bits[i + k], bits[i + unit - 1 - k]);
      }
    }

    const size_t pad = size_t{1} << (format & pcf_glyph_pad_mask);
    for (int32_t i = 0; i < count; ++i) {
      const metric& m = font.metrics[size_t(i)];
      const size_t width = size_t(m.right_bearing - m.left_bearing);
      const size_t height = size_t(m.ascent + m.descent);
      const size_t stride = (width + 8 * pad - 1) / (8 * pad) * pad;
      if (offsets[size_t(i)] > size || stride * height > size - offsets[size_t(i)]) {
        t.fail("has a glyph beyond its end");
      }
      font.offset.push_back(offsets[size_t(i)]);
      font.stride.push_back(stride);
    }
  }

  void read_encodings(pcf_font& font) const {
    table_reader t = open(pcf_bdf_encodings, "encodings");
    font.min_byte2 = t.i16();
    font.max_byte2 = t.i16();
    font.min_byte1 = t.i16();
    font.max_byte1 = t.i16();
    t.i16();  // the default character
    if (font.min_byte2 < 0 || font.max_byte2 > 255 || font.min_byte2 > font.max_byte2 ||
        font.min_byte1 < 0 || font.max_byte1 > 255 || font.min_byte1 > font.max_byte1) {
      t.fail("has a bad code range");
    }
    const size_t count =
        size_t(font.max_byte2 - font.min_byte2 + 1) * size_t(font.max_byte1 - font.min_byte1 + 1);
    for (size_t i = 0; i < count; ++i) {
      const uint16_t g = t.u16();
      if (g != pcf_no_glyph && g >= font.metrics.size()) t.fail("names a glyph that is not there");
      font.glyph_index.push_back(g);
    }
  }

  const std::vector<uint8_t>& data_;
  std::vector<toc_entry> toc_;
};

pcf_font load_font(const std::string& path, const char* registry) {
  const std::vector<uint8_t> data = read_whole_file(path);
  pcf_font font = pcf_parser(data).parse();
  std::string reg = font.registry;
  for (char& c : reg) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (reg.compare(0, std::strlen(registry), registry) != 0) {
    throw font_error("holds " + (font.registry.empty() ? "unnamed" : font.registry) +
                     " characters, not " + registry);
  }
  if (font.ascent < 0 || font.ascent > cell_height ||
      int64_t{font.ascent} + font.descent != cell_height) {
    throw font_error("is not a 16-dot font (ascent " + std::to_string(font.ascent) + ", descent " +
                     std::to_string(font.descent) + ")");
  }
  return font;
}

// Places glyph g in a cell `cell_width` pixels wide and 16 high whose top row lies the font's
// ascent above the base line.  Returns how many set pixels fell outside the cell.
int render(const pcf_font& font, int g, int cell_width, uint8_t* cell) {
  const metric& m = font.metrics[size_t(g)];
  const uint8_t* rows = font.bitmap_data.data() + font.offset[size_t(g)];
  const size_t stride = font.stride[size_t(g)];
  const int width = m.right_bearing - m.left_bearing;
  const int bytes_per_row = cell_width / 8;
  int outside = 0;
  for (int r = 0; r < m.ascent + m.descent; ++r) {
    const int y = font.ascent - m.ascent + r;
    for (int c = 0; c < width; ++c) {
      if (!(rows[size_t(r) * stride + size_t(c / 8)] & (0x80 >> (c % 8)))) continue;
      const int x = m.left_bearing + c;
      if (x < 0 || x >= cell_width || y < 0 || y >= cell_height) {
        ++outside;
        continue;
      }
      cell[y * bytes_per_row + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return outside;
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
  try {
    path = single_path;
    const pcf_font sb = load_font(path, "JISX0201");
    for (int code = 0; code < 256; ++code) {
      const int g = sb.glyph_of(0, code);
      if (g < 0) continue;
      single_present[size_t(code)] = true;
      outside += render(sb, g, 8, &single[size_t(code) * 16]);
    }

    path = jis_path;
    const pcf_font db = load_font(path, "JISX0208");
    for (int row = 1; row <= jis_cells; ++row) {
      for (int cell = 1; cell <= jis_cells; ++cell) {
        const int g = db.glyph_of(0x20 + row, 0x20 + cell);
        if (g < 0) continue;
        const size_t i = size_t(row - 1) * jis_cells + size_t(cell - 1);
        jis_present[i] = true;
        outside += render(db, g, 16, &jis[i * 32]);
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
      "#include \"platform/font_data.h\"\n\nnamespace mok::font_data {\n\n";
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
