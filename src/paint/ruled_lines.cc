// STUB
#include "paint/ruled_lines.h"
namespace mok {
void draw_horizontal_rules(graphics&, int16_t, int16_t, int16_t) {}
void draw_vertical_rules(graphics&, int16_t, int16_t, int16_t) {}
}  // namespace mok
