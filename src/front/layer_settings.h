// What the options ask to paint: one record, filled by the option parser, read by the run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "graphics/colour.h"
#include "paint/label.h"

namespace mok {

// A layer drawn in a line or fill style and a colour: /F, /X, /Y, /M, /V.
struct styled_layer {
  int16_t style = 0;
  rgb4 colour;
};

// A marker line, /L or /R: its text column, line style and colour, and its label where one was
// given (Shift_JIS, NUL-ended within its bytes).  A later option of the letter without "$"
// keeps the label.
struct marker_layer {
  int16_t column = 0;
  int16_t style = 0;
  rgb4 colour;
  std::optional<std::array<char, label_size>> label;
};

// The first entry that was wrong and what it should have held, in English.
struct wrong_option {
  int16_t entry = 0;
  const char* expected = nullptr;
};

// A layer no option asked for is absent; a later option of a letter replaces an earlier one.
struct layer_settings {
  // The one error flag, set by a malformed entry or by an argument that did not fit the list,
  // and looked at before each entry is parsed.
  bool param_error = false;
  std::optional<wrong_option> wrong;  // with param_error, unless an argument did not fit
  bool clear_requested = false;       // /C

  std::optional<rgb4> background;
  std::optional<styled_layer> fill;
  std::optional<styled_layer> horizontal_rules;
  int16_t row_count = 25;  // /G, the rows the rules are laid out for
  std::optional<styled_layer> vertical_rules;
  int16_t vrule_spacing = 4;  // /8 makes it 8
  std::optional<marker_layer> left_marker;
  std::optional<marker_layer> right_marker;
  std::optional<styled_layer> star_table;
  std::optional<styled_layer> stripes;
};

}  // namespace mok
