// Text of arbitrary bytes at arbitrary points, in every justification.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "graphics/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mok;
  if (size < 6) return 0;
  static console con(-1, fuzzing::null_output(), locale_charset::single_byte);
  static graphics g(con, [] { return true; });
  static bool started = [] {
    int16_t driver = PC98_DRIVER, mode = PC98_640x400;
    g.initgraph(&driver, &mode, "");
    return true;
  }();
  (void)started;
  const int x = static_cast<int16_t>(data[0] | data[1] << 8);
  const int y = static_cast<int16_t>(data[2] | data[3] << 8);
  g.settextstyle(DEFAULT_FONT, data[4] & 1 ? VERT_DIR : HORIZ_DIR, 1);
  g.settextjustify(data[5] % 3, (data[5] / 3) % 3);
  g.setusercharsize(120, 100, 100, 100);
  g.setcolor(data[5] & 15);
  // The text ends where the input ends: a lone lead byte may be its last byte.
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  g.outtextxy(x, y, text.c_str());
  return 0;
}
