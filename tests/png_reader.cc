/*
 * Reads PNGs back through libpng for tests, cuts regions of screenshots into new files, and
 * splices a private chunk into a finished PNG. The in-memory reader feeds libpng from a byte
 * vector through a cursor and keeps palette indices; the file reader has libpng convert to three
 * bytes a pixel. libpng reports an error by longjmp, so decoding and writing run behind a setjmp
 * whose error branch gives up. A failed read comes back as nullopt, a failed write just returns.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "display_format/png_encode.h"

namespace mok::testing {

namespace {

// The position at never passes size, which keeps size - at from wrapping below zero.
struct source {
  const uint8_t* data;
  std::size_t size, at;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<source*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back into decode. With 10 bytes and at 8, a request for 4
  // finds 2 left and fails.
  if (s->size - s->at < n) png_error(png, "truncated");
  std::memcpy(out, s->data + s->at, n);
  s->at += n;
}

bool decode(png_structp png, png_infop info, source* s, indexed_picture* picture) {
  // A libpng error below resumes here; the structs are left for the caller to destroy.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, s, read_bytes);
  // Packing gives each pixel a byte without scaling it: at 4 bits, 0x3A becomes 3 and 10. The row
  // copies below depend on this.
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return false;
  picture->width = static_cast<int>(png_get_image_width(png, info));
  picture->height = static_cast<int>(png_get_image_height(png, info));
  // Read from the raw bytes, since libpng reports 8 after packing. Signature 8, chunk length 4,
  // type 4, width 4 and height 4 put the depth at offset 24.
  picture->bit_depth = s->size > 24 ? s->data[24] : 0;
  picture->colour_type = PNG_COLOR_TYPE_PALETTE;
  png_bytepp rows = png_get_rows(png, info);
  picture->index.resize(static_cast<std::size_t>(picture->width) * picture->height);
  for (int y = 0; y < picture->height; ++y) {
    std::memcpy(&picture->index[static_cast<std::size_t>(y) * picture->width], rows[y],
                static_cast<std::size_t>(picture->width));
  }
  png_colorp colours = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &colours, &n);
  png_bytep alpha = nullptr;
  int alpha_n = 0;
  png_get_tRNS(png, info, &alpha, &alpha_n, nullptr);
  for (int i = 0; i < n; ++i) {
    // tRNS may be shorter than the palette: with 16 colours and 1 alpha, entries 1 to 15 get 255.
    picture->palette.push_back({colours[i].red, colours[i].green, colours[i].blue,
                                static_cast<uint8_t>(i < alpha_n ? alpha[i] : 255)});
  }
  png_textp texts = nullptr;
  int text_count = 0;
  png_get_text(png, info, &texts, &text_count);
  for (int i = 0; i < text_count; ++i) picture->texts.emplace_back(texts[i].key, texts[i].text);
  return true;
}

}  // namespace

std::optional<indexed_picture> read_indexed_png(const std::vector<uint8_t>& bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  source s{bytes.data(), bytes.size(), 0};
  indexed_picture picture;
  const bool ok = png != nullptr && info != nullptr && decode(png, info, &s, &picture);
  // Runs on success and failure alike; decode has copied out all that the picture keeps.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return picture;
}

std::optional<indexed_picture> read_indexed_png(const std::string& bytes) {
  return read_indexed_png(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::optional<screenshot> read_rgb_png(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  screenshot shot;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return std::nullopt;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Expanding turns palette and low-depth grey into 8-bit samples and tRNS into alpha, which the
  // strip below then drops.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  shot.width = static_cast<int>(png_get_image_width(png, info));
  shot.height = static_cast<int>(png_get_image_height(png, info));
  // Rows are read straight into a buffer of width * 3 bytes each, so a longer row would overrun
  // it. The error jumps to the cleanup above.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(shot.width) * 3) {
    png_error(png, "not RGB");
  }
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
  std::vector<png_bytep> row_pointers(shot.height);
  for (int y = 0; y < shot.height; ++y) {
    row_pointers[y] = &shot.pixels[static_cast<std::size_t>(y) * shot.width * 3];
  }
  png_read_image(png, row_pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return shot;
}

void write_rgb_png(const screenshot& shot, int left, int top, int width, int height,
                   const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rectangle must lie inside the screenshot, whose full width is the stride: at width 100,
  // left 10, row 2 starts at byte 630.
  for (int y = top; y < top + height; ++y) {
    png_write_row(png, const_cast<png_bytep>(
                           &shot.pixels[(static_cast<std::size_t>(y) * shot.width + left) * 3]));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::vector<uint8_t> with_kept_copy(const std::vector<uint8_t>& display_png, int cell_width,
                                    int cell_height, uint8_t flags,
                                    const std::vector<uint8_t>& copy) {
  // The end chunk has no data: length 4, type 4 and checksum 4 make 12 bytes. The input must end
  // with it.
  constexpr std::size_t end_chunk = 12;
  std::vector<uint8_t> png(display_png.begin(), display_png.end() - end_chunk);
  // Most significant byte first: a width of 300 is stored as 1, 44.
  std::vector<uint8_t> body = {
      static_cast<uint8_t>(cell_width >> 8), static_cast<uint8_t>(cell_width),
      static_cast<uint8_t>(cell_height >> 8), static_cast<uint8_t>(cell_height), flags};
  body.insert(body.end(), copy.begin(), copy.end());
  append_png_chunk(png, "mkTC", body.data(), body.size());
  // The end chunk must stay last, so it goes back after the new one.
  png.insert(png.end(), display_png.end() - end_chunk, display_png.end());
  return png;
}

}  // namespace mok::testing
