/*
 * Both lookups return null, so text drawing in graphics sets no pixels.
 */
#include "platform/font.h"
namespace mok {
const uint8_t* single_byte_glyph(uint8_t) { return nullptr; }
const uint8_t* double_byte_glyph(uint8_t, uint8_t) { return nullptr; }
}  // namespace mok
