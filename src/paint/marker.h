// The column marker lines /L and /R with their vertical labels.
#pragma once

#include <cstdint>

#include "graphics/graphics.h"
#include "paint/date_strings.h"

namespace mok {

enum class marker_side { left, right };

// Draws one side's line at the text column and, where label is not null, its label after the
// date substitution (label is a buffer of label_size bytes, rewritten in place).
void draw_marker(graphics& g, marker_side side, int16_t column, int16_t style,
                 uint16_t line_pattern, char* label, const date_strings& dates);

}  // namespace mok
