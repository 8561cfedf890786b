// STUB
#include "paint/fill_layers.h"
namespace mok {
const uint8_t user_fill_pattern[8] = {0x83, 0x84, 0x48, 0x38, 0x1C, 0x12, 0x21, 0xC1};
void paint_background(graphics&) {}
void paint_fill(graphics&, int16_t, const uint8_t*) {}
void paint_stripes(graphics&, int16_t, const uint8_t*) {}
}  // namespace mok
