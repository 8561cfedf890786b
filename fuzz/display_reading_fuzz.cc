// Arbitrary bytes read as a display file, as `mok --show` reads whatever lies at the display
// path: the chunk check and the decoding never fault, and what passes both is a picture that
// encodes back to the same plane.  A byte of 0x01 at the start makes the rest a display file
// with its bytes flipped at the places the input gives, to reach past the signature and CRCs.
#include <cstdlib>
#include <string>
#include <vector>

#include "display_format/display_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  std::vector<uint8_t> bytes(data, data + size);
  if (size > 0 && data[0] == 0x01) {
    plane p;
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i / 640 % 16);
    p.display_on = size % 2 == 0;
    bytes = encode_display_png(p, size % 3 == 0 ? "2026-12-20" : "");
    for (size_t i = 1; i + 2 < size; i += 3) {
      const size_t at = (size_t{data[i]} << 8 | data[i + 1]) % bytes.size();
      bytes[at] ^= data[i + 2];
    }
  }
  display_chunks chunks;
  std::string reason;
  const bool whole = check_display_png(bytes, chunks, reason);
  if (!whole && reason.empty()) std::abort();
  plane screen;
  reason.clear();
  const bool decoded = decode_display_png(bytes, screen, reason);
  if (!decoded && reason.empty()) std::abort();
  if (whole && decoded) {
    for (uint8_t v : screen.pixels) {
      if (v > 15) std::abort();
    }
    plane again;
    std::string why;
    screen.display_on = chunks.display_on;
    if (!decode_display_png(encode_display_png(screen), again, why) ||
        again.pixels != screen.pixels || !(again.palette == screen.palette)) {
      std::abort();
    }
  }
  return 0;
}
