// What the options ask to paint: one record, filled by the option parser, read by the run.
#pragma once

#include <cstdint>

#include "paint/label.h"

namespace mok {

// Red, green and blue intensities, 0 to 15 each.
struct colour_triple {
  int16_t r = 0, g = 0, b = 0;
};

// An absent layer has -1 in its style or flag field; /S and /C use flags 0 and 1.
struct layer_settings {
  int16_t param_error = 0;
  // With param_error: the entry that was wrong and what it should have held, in English.
  int16_t wrong_entry = -1;
  const char* expected = nullptr;
  int16_t clear_requested = 0;

  int16_t bg_given = 0;
  colour_triple bg_rgb;

  int16_t fill_style = -1;
  colour_triple fill_rgb;

  int16_t hrule_style = -1;
  colour_triple hrule_rgb;
  int16_t row_count = 25;

  int16_t vrule_style = -1;
  colour_triple vrule_rgb;
  int16_t vrule_spacing = 4;

  int16_t left_column = 0;
  int16_t left_style = -1;
  colour_triple left_rgb;
  char left_label[label_size] = {};
  int16_t left_label_given = -1;

  int16_t right_column = 0;
  int16_t right_style = -1;
  colour_triple right_rgb;
  char right_label[label_size] = {};
  int16_t right_label_given = -1;

  int16_t star_given = -1;
  int16_t star_style = -1;
  colour_triple star_rgb;

  int16_t stripe_given = -1;
  int16_t stripe_style = -1;
  colour_triple stripe_rgb;
};

}  // namespace mok
