// STUB
#include "paint/marker.h"
namespace mok {
void draw_marker(graphics&, marker_side, int16_t, int16_t, uint16_t, int16_t, char*, const date_strings&) {}
}  // namespace mok
