// STUB
#include "paint/star_table.h"
namespace mok {
void draw_star_table(graphics&, int16_t, int16_t) {}
}  // namespace mok
