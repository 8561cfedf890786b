/*
 * Names a PNG by a hash of its bytes and writes it into a folder under that name, so that equal
 * pictures share one path. The path is checked before anything is written, since it later travels
 * inside an escape sequence. A one-pixel PNG is also put together here, chunk by chunk.
 */
#include "terminal/kept_picture.h"

#include "display_format/adler32.h"
#include "display_format/fixed_deflate.h"
#include "display_format/png_encode.h"
#include "os/control_bytes.h"
#include "os/kept_files.h"

namespace mok {

namespace {

const kept_files_rule picture_rule = {
    "mok-", ".png", kept_pictures, picture_grace_seconds, {".mok-picture.", 8, true}};

}  // namespace

std::string picture_file_name(const std::vector<uint8_t>& png) {
  // FNV-1a: the name only has to differ where the pictures do, among a handful kept.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const uint8_t b : png) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  static const char digits[] = "0123456789abcdef";
  std::string name = "mok-";
  // Goes from the highest four bits to the lowest, leading zeros kept, so that every name has
  // sixteen digits.
  for (int shift = 60; shift >= 0; shift -= 4) name += digits[(h >> shift) & 15];
  return name + ".png";
}

std::optional<std::string> keep_picture(const std::string& folder, const std::vector<uint8_t>& png,
                                        locale_charset charset) {
  if (folder.empty() || folder[0] != '/') return std::nullopt;
  const std::string path = folder + "/" + picture_file_name(png);
  // The whole path is checked, folder included, and before keep_file, so that a refused path
  // leaves no file behind.
  if (path.find(';') != std::string::npos || holds_control(path, charset)) return std::nullopt;
  if (!keep_file(folder, picture_file_name(png), png, picture_rule).ok) return std::nullopt;
  return path;
}

std::vector<uint8_t> transparent_pixel_png() {
  indexed_png image;
  image.width = 1;
  image.height = 1;
  image.bit_depth = 8;
  image.palette = {rgb8{}};
  image.alpha = {0};
  std::vector<uint8_t> out;
  append_indexed_png_header(out, image);
  // One row: filter 0 and the pixel, index 0.
  const uint8_t row[2] = {0, 0};
  std::vector<uint8_t> stream;
  {
    fixed_deflate deflate(stream);
    deflate.literal(row[0]);
    deflate.literal(row[1]);
    // The checksum covers the uncompressed row, filter byte included, and starts from 1 as
    // Adler-32 does: two zero bytes give 0x00020001.
    deflate.finish(adler32_update(1, row, sizeof row));
  }
  append_png_chunk(out, "IDAT", stream.data(), stream.size());
  append_png_chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace mok
