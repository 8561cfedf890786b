// Indexed-colour PNG encoding through libpng, into memory.
#include "platform/png_encode.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace mok {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// Deflate settings, chosen by counting instructions (callgrind) and peak memory over the pictures
// the program paints: level 3 emits fewer symbols than the faster levels for less work than the
// default; a 16 KB window still reaches the row that repeats a pattern eight rows up, and the
// smaller hash table costs less to clear than it loses.
constexpr int compression_level = 3;
constexpr int window_bits = 14;
constexpr int memory_level = 5;

// The libpng calls, apart from the objects they use, so that the jump back on an error has no
// local object to clobber.  False when libpng gave up.
bool write_png(png_structp png, png_infop info, const indexed_png& image,
               const std::vector<png_color>& colours, const std::vector<png_byte>& alpha,
               png_text* text, std::vector<uint8_t>* out, const png_row_source& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), image.bit_depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (!alpha.empty()) {
    png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  }
  if (text->key != nullptr && text->text != nullptr) png_set_text(png, info, text, 1);
  png_set_filter(png, 0, image.rows_repeat ? PNG_FILTER_UP : PNG_FILTER_NONE);
  png_set_compression_level(png, compression_level);
  png_set_compression_window_bits(png, window_bits);
  png_set_compression_mem_level(png, memory_level);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rows(y)));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<uint8_t> encode_indexed_png(const indexed_png& image, const png_row_source& rows) {
  std::vector<png_color> colours(image.palette.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = png_color{image.palette[i].r, image.palette[i].g, image.palette[i].b};
  }
  // Every entry opaque but the transparent one; tRNS may stop at that entry.
  std::vector<png_byte> alpha;
  if (image.transparent_index >= 0) {
    alpha.assign(static_cast<std::size_t>(image.transparent_index) + 1, 255);
    alpha.back() = 0;
  }
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>(image.text_key);
  text.text = const_cast<char*>(image.text_value);

  std::vector<uint8_t> out;
  out.reserve(std::size_t{16} * 1024);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return {};
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  const bool ok = write_png(png, info, image, colours, alpha, &text, &out, rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) return {};
  return out;
}

const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void append_png_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                      std::size_t size) {
  const auto be32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  be32(static_cast<uint32_t>(size));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  be32(static_cast<uint32_t>(crc32(0, &out[type_at], static_cast<uInt>(out.size() - type_at))));
}

void append_indexed_png_header(std::vector<uint8_t>& out, const indexed_png& image) {
  out.insert(out.end(), png_signature, png_signature + sizeof png_signature);
  const auto w = static_cast<uint32_t>(image.width);
  const auto h = static_cast<uint32_t>(image.height);
  const uint8_t header[13] = {static_cast<uint8_t>(w >> 24),
                              static_cast<uint8_t>(w >> 16),
                              static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(w),
                              static_cast<uint8_t>(h >> 24),
                              static_cast<uint8_t>(h >> 16),
                              static_cast<uint8_t>(h >> 8),
                              static_cast<uint8_t>(h),
                              static_cast<uint8_t>(image.bit_depth),
                              3,  // indexed colour
                              0,
                              0,
                              0};  // deflate, the adaptive filters, no interlace
  append_png_chunk(out, "IHDR", header, sizeof header);
  std::vector<uint8_t> colours;
  for (const png_rgb& c : image.palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  append_png_chunk(out, "PLTE", colours.data(), colours.size());
  if (image.transparent_index >= 0) {
    std::vector<uint8_t> alpha(static_cast<std::size_t>(image.transparent_index) + 1, 255);
    alpha.back() = 0;
    append_png_chunk(out, "tRNS", alpha.data(), alpha.size());
  }
}

}  // namespace mok
