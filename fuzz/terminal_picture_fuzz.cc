// Arbitrary picture bytes through the sequences that carry a picture to a terminal: the cell
// placement, kitty's background messages and tmux's passthrough.  Whatever the bytes, every
// sequence is closed, each chunk stays within its limit, no escape byte appears inside a chunk,
// and the chunks decode to the bytes given; tmux's wrapping unwraps to what it wrapped.  When
// the first byte is odd, the last one sizes a terminal's cell for the scaled copy of a plane
// drawn from the input, which must come out at that size.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base64.h"
#include "terminal/cell_placement.h"
#include "terminal/kitty/kitty_background.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_picture.h"

namespace {

// The bytes the text decodes to; a text that is not base64 is a fault.
std::vector<uint8_t> base64_decode(const std::string& text) {
  const std::optional<std::string> bytes = mok::testing::decode_base64(text);
  if (!bytes) std::abort();
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

// The base64 text of every command that the bytes frame between start and ESC \, after the
// field that begins its data, in order.
std::vector<std::string> chunks(const std::string& bytes, const std::string& start,
                                const std::string& data_field, const std::string& data_end) {
  std::vector<std::string> out;
  for (size_t at = bytes.find(start); at != std::string::npos; at = bytes.find(start, at)) {
    const size_t end = bytes.find("\x1b\\", at);
    if (end == std::string::npos) std::abort();
    const std::string command = bytes.substr(at + start.size(), end - at - start.size());
    at = end + 2;
    if (command.find('\x1b') != std::string::npos) std::abort();
    const size_t field = command.find(data_field);
    if (field == std::string::npos) continue;  // a command without data, such as the delete
    const size_t from = field + data_field.size();
    const size_t to = data_end.empty() ? command.size() : command.find(data_end, from);
    if (to == std::string::npos) std::abort();
    out.push_back(command.substr(from, to - from));
  }
  return out;
}

// What tmux passes on from bytes wrapped by tmux_passthrough.
std::string unwrap_tmux(const std::string& bytes) {
  static const std::string open = "\x1bPtmux;";
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.compare(at, open.size(), open) != 0) std::abort();
    at += open.size();
    for (;;) {
      if (at + 1 >= bytes.size()) std::abort();
      if (bytes[at] == '\x1b' && bytes[at + 1] == '\x1b') {
        out += '\x1b';
        at += 2;
      } else if (bytes[at] == '\x1b' && bytes[at + 1] == '\\') {
        at += 2;
        break;
      } else if (bytes[at] == '\x1b') {
        std::abort();  // an escape tmux would take for its own
      } else {
        out += bytes[at++];
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> png(data, data + size);
  if (base64_decode(mok::base64_encode(data, size)) != png) std::abort();

  const std::string cells = mok::kitty_place_picture(png);
  std::string payload;
  const std::vector<std::string> cell_chunks = chunks(cells, "\x1b_G", ";", "");
  if (cell_chunks.empty()) std::abort();
  for (size_t i = 0; i < cell_chunks.size(); ++i) {
    if (cell_chunks[i].size() > 4096) std::abort();
    payload += cell_chunks[i];
  }
  // Each but the last says that more follows.
  const size_t last = cells.rfind("\x1b_G");
  if (cells.find("m=0;", last) == std::string::npos || cells.find("m=0;") < last) std::abort();
  if (base64_decode(payload) != png) std::abort();

  // One message for every 512 bytes, then one with no data that ends the image.
  const std::vector<std::string> background =
      chunks(mok::kitty_background_messages(png, "id:7", "mok", size % 2 == 0), "\x1bP@kitty-cmd",
             "\"data\":\"", "\"");
  if (background.size() != (size + 511) / 512 + 1 || !background.back().empty()) std::abort();
  std::vector<uint8_t> joined;
  for (const std::string& chunk : background) {
    const std::vector<uint8_t> part = base64_decode(chunk);
    if (part.size() > 512) std::abort();
    joined.insert(joined.end(), part.begin(), part.end());
  }
  if (joined != png) std::abort();

  if (unwrap_tmux(mok::tmux_passthrough(cells)) != cells) std::abort();

  if (size > 0 && (data[0] & 1) != 0) {
    // Cells from 0x0 (refused: the plane's own is taken) to 16x32.
    const mok::cell_size cell{data[size - 1] % 17, (data[size - 1] / 17) % 33};
    mok::plane p;
    for (size_t i = 0; i < p.pixels.size() && i < size; ++i) p.pixels[i] = data[i] & 15;
    const std::vector<uint8_t> picture =
        mok::encode_terminal_picture(p, cell, (data[size - 1] & 0x80) != 0);
    if (picture.size() < 24) std::abort();
    const auto be32 = [&picture](size_t at) {
      return uint32_t{picture[at]} << 24 | uint32_t{picture[at + 1]} << 16 |
             uint32_t{picture[at + 2]} << 8 | picture[at + 3];
    };
    const bool taken = cell.width >= 1 && cell.height >= 1;
    const uint32_t margin = (data[size - 1] & 0x80) != 0 ? 1 : 0;
    const uint32_t width = 80 * static_cast<uint32_t>(taken ? cell.width : 8) + margin;
    const uint32_t height = 25 * static_cast<uint32_t>(taken ? cell.height : 16) + margin;
    if (be32(16) != width || be32(20) != height) std::abort();
    // The image data inflates to every row whole, each with filter byte 0, and the first pixel
    // shows the plane pixel under its centre.
    std::vector<uint8_t> stream;
    for (size_t at = 8; at + 12 <= picture.size();) {
      const uint32_t length = be32(at);
      if (std::memcmp(&picture[at + 4], "IDAT", 4) == 0) {
        stream.insert(stream.end(), picture.begin() + at + 8, picture.begin() + at + 8 + length);
      }
      at += 12 + length;
    }
    const int depth = picture[24];
    const size_t row = 1 + (size_t{width} * depth + 7) / 8;
    std::vector<uint8_t> rows(row * height + 1);
    uLongf got = rows.size();
    if (uncompress(rows.data(), &got, stream.data(), stream.size()) != Z_OK) std::abort();
    if (got != row * height) std::abort();
    for (size_t y = 0; y < height; ++y) {
      if (rows[y * row] != 0) std::abort();
    }
    const int first = depth == 8 ? rows[1] : rows[1] >> 4;
    const int cw = taken ? cell.width : 8, ch = taken ? cell.height : 16;
    if (first != p.at(mok::plane_offset(0, cw, 8), mok::plane_offset(0, ch, 16))) std::abort();
  }
  return 0;
}
