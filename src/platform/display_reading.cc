#include "platform/display_reading.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/display_file.h"

namespace mok {

namespace {

// mok's display files are a few kilobytes; anything much larger is not one.
constexpr std::size_t max_display_file = std::size_t{16} * 1024 * 1024;

struct png_source {
  const std::vector<uint8_t>* bytes;
  std::size_t at;
  std::size_t largest_allocation;
};

// libpng allocates a chunk's whole length before it reads it, and a compressed text as large as
// it inflates: one length field could ask for 2 GB.  No buffer a picture of these bytes needs is
// larger than the file plus zlib's window and state, so anything larger is refused (libpng then
// skips the chunk or gives up with an error).
png_voidp bounded_malloc(png_structp png, png_alloc_size_t n) {
  const auto* s = static_cast<const png_source*>(png_get_mem_ptr(png));
  return n > s->largest_allocation ? nullptr : std::malloc(n);
}

void plain_free(png_structp, png_voidp p) { std::free(p); }

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<png_source*>(png_get_io_ptr(png));
  if (s->bytes->size() - s->at < n) png_error(png, "it is cut short");
  std::memcpy(out, s->bytes->data() + s->at, n);
  s->at += n;
}

// libpng's complaint, kept for the reason instead of printed.
void keep_error(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// The libpng calls, apart from the objects they fill, so that the jump back on an error has no
// local object to clobber.
bool decode(png_structp png, png_infop info, png_source* source, plane* screen,
            std::string* reason) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, read_bytes);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (width != screen_width || height != screen_height || depth != 4 ||
      colour != PNG_COLOR_TYPE_PALETTE || interlace != PNG_INTERLACE_NONE) {
    *reason = "it is not a 640x400 picture of 16 colours";
    return false;
  }
  png_colorp colours = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &colours, &entries) == 0 || entries != palette_size) {
    *reason = "its palette is not one of 16 colours";
    return false;
  }
  for (int i = 0; i < palette_size; ++i) {
    // Each 4-bit intensity v is kept as 17 v.
    screen->palette[i] = rgb4{static_cast<uint8_t>((colours[i].red + 8) / 17),
                              static_cast<uint8_t>((colours[i].green + 8) / 17),
                              static_cast<uint8_t>((colours[i].blue + 8) / 17)};
  }
  // Rows as stored, two pixels a byte, unpacked here: libpng's own unpacking and its check of
  // every index against the palette cost many times more, and a 4-bit index always names one
  // of the 16 entries.
  png_set_check_for_invalid_index(png, 0);
  uint8_t row[screen_width / 2];
  for (int y = 0; y < screen_height; ++y) {
    png_read_row(png, row, nullptr);
    uint8_t* out = &screen->pixels[static_cast<std::size_t>(y) * screen_width];
    for (int x = 0; x < screen_width / 2; ++x) {
      out[2 * x] = row[x] >> 4;
      out[2 * x + 1] = row[x] & 0x0F;
    }
  }
  png_read_end(png, info);
  png_textp texts = nullptr;
  int text_count = 0;
  png_get_text(png, info, &texts, &text_count);
  for (int i = 0; i < text_count; ++i) {
    if (std::strcmp(texts[i].key, "Display") != 0) continue;
    if (std::strcmp(texts[i].text, "on") == 0 || std::strcmp(texts[i].text, "off") == 0) {
      screen->display_on = std::strcmp(texts[i].text, "on") == 0;
      return true;
    }
  }
  *reason = "it does not say whether the display is on";
  return false;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The header of the only picture mok writes: 640x400, 4 bits, palette, deflate, no interlace.
constexpr uint8_t display_header[13] = {0, 0, 2, 128, 0, 0, 1, 144, 4, 3, 0, 0, 0};

}  // namespace

bool check_display_png(const std::vector<uint8_t>& bytes, display_chunks& chunks,
                       std::string& reason) {
  chunks = display_chunks{};
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    reason = "it is not a PNG file";
    return false;
  }
  bool header = false, palette = false, data = false, display = false;
  std::size_t at = 8;
  for (;;) {
    if (bytes.size() - at < 12) {
      reason = "it is cut short";
      return false;
    }
    const uint32_t length = be32(&bytes[at]);
    if (length > bytes.size() - at - 12) {
      reason = "it is cut short";
      return false;
    }
    const uint8_t* type = &bytes[at + 4];
    const uint8_t* body = &bytes[at + 8];
    const uint32_t crc = static_cast<uint32_t>(crc32(0, type, length + 4));
    if (crc != be32(body + length)) {
      reason = "it is damaged";
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    at += 12 + std::size_t{length};
    if (!header && name != "IHDR") {
      reason = "it does not begin with a PNG header";
      return false;
    }
    if (name == "IHDR") {
      if (header || length != sizeof display_header ||
          std::memcmp(body, display_header, sizeof display_header) != 0) {
        reason = "it is not a 640x400 picture of 16 colours";
        return false;
      }
      header = true;
    } else if (name == "PLTE") {
      if (length != 3 * palette_size) {
        reason = "its palette is not one of 16 colours";
        return false;
      }
      palette = true;
    } else if (name == "IDAT") {
      data = true;
    } else if (name == "tEXt") {
      const std::string text(reinterpret_cast<const char*>(body), length);
      if (text == std::string("Display\0on", 10) || text == std::string("Display\0off", 11)) {
        display = true;
        chunks.display_on = text.back() == 'n';
      }
    } else if (name == kept_copy_chunk) {
      if (length > 5 && png_sig_cmp(body + 5, 0, 8) == 0) {
        terminal_copy copy;
        copy.cell.width = body[0] << 8 | body[1];
        copy.cell.height = body[2] << 8 | body[3];
        copy.transparent_margin = (body[4] & 1) != 0;
        copy.black_clear = (body[4] & 2) != 0;
        copy.png.assign(body + 5, body + length);
        chunks.copy = std::move(copy);
      }
    } else if (name == "IEND") {
      break;
    } else if ((type[0] & 0x20) == 0) {
      // A critical chunk that a picture of mok's never holds.
      reason = "it holds a " + name + " chunk";
      return false;
    }
  }
  if (!palette || !data) {
    reason = !palette ? "it has no palette" : "it holds no image";
    return false;
  }
  if (!display) {
    reason = "it does not say whether the display is on";
    return false;
  }
  return true;
}

bool decode_display_png(const std::vector<uint8_t>& bytes, plane& screen, std::string& reason) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    reason = "it is not a PNG file";
    return false;
  }
  png_source source{&bytes, 0, bytes.size() + std::size_t{64} * 1024};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reason, keep_error,
                                             ignore_warning, &source, bounded_malloc, plain_free);
  if (png == nullptr) {
    reason = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_infop end = png_create_info_struct(png);
  const bool ok = info != nullptr && end != nullptr && decode(png, info, &source, &screen, &reason);
  png_destroy_read_struct(&png, &info, &end);
  if (!ok && reason.empty()) reason = "it is damaged";
  return ok;
}

display_reading read_display_file(const std::string& path) {
  display_reading r;
  if (path.empty()) return r;  // no place for a display: none yet
  // O_NONBLOCK: a FIFO with no writer must not hold the run up; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return r;
    r.what = display_reading::result::not_a_picture;
    r.reason = std::strerror(errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.what = display_reading::result::not_a_picture;
    r.reason = "it is not a regular file";
    return r;
  }
  r.what = display_reading::result::not_a_picture;
  if (static_cast<std::size_t>(st.st_size) > max_display_file) {
    ::close(fd);
    r.reason = "it is far larger than any picture of mok's";
    return r;
  }
  r.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < r.bytes.size()) {
    const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const int error = errno;
  ::close(fd);
  if (got != r.bytes.size()) {
    r.reason =
        got < r.bytes.size() && error != 0 ? std::strerror(error) : "it changed as it was read";
    return r;
  }
  if (check_display_png(r.bytes, r.chunks, r.reason)) r.what = display_reading::result::picture;
  return r;
}

}  // namespace mok
