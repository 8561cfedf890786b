#include "front/picture_inputs.h"

#include <cstring>

#include "mok_version.h"

namespace mok {

namespace {

std::string head(const std::string& painted_on, bool display_on) {
  return std::string("mok ") + mok_version + "\npainted " + painted_on +
         (display_on ? "\ndisplay on\n" : "\ndisplay off\n");
}

void colour(std::string& text, const colour_triple& c) {
  text += ' ' + std::to_string(c.r) + ' ' + std::to_string(c.g) + ' ' + std::to_string(c.b);
}

// A marker's line; its label, which no NUL ends early, as the bytes before its NUL, after a
// count of them.
void marker(std::string& text, char letter, int column, int style, const colour_triple& c,
            int label_given, const char* label) {
  text += letter;
  text += ' ' + std::to_string(column) + ' ' + std::to_string(style);
  colour(text, c);
  text += ' ' + std::to_string(label_given);
  if (label_given != -1) {
    const std::size_t n = ::strnlen(label, label_size);
    text += ' ' + std::to_string(n) + ' ';
    text.append(label, n);
  }
  text += '\n';
}

}  // namespace

std::string picture_inputs(const layer_settings& s, const std::string& painted_on,
                           const date_strings& dates) {
  std::string text = head(painted_on, true);
  for (const char* date : dates.text) text += std::string("date ") + date + "\n";
  // Each layer as run_sequence paints it, only where it is painted.
  if (s.bg_given != 0) {
    text += 'S';
    colour(text, s.bg_rgb);
    text += '\n';
  }
  if (s.fill_style != -1) {
    text += "F " + std::to_string(s.fill_style);
    colour(text, s.fill_rgb);
    text += '\n';
  }
  if (s.hrule_style != -1) {
    text += "X " + std::to_string(s.hrule_style) + ' ' + std::to_string(s.row_count);
    colour(text, s.hrule_rgb);
    text += '\n';
  }
  if (s.vrule_style != -1) {
    text += "Y " + std::to_string(s.vrule_style) + ' ' + std::to_string(s.vrule_spacing);
    colour(text, s.vrule_rgb);
    text += '\n';
  }
  if (s.left_style != -1) {
    marker(text, 'L', s.left_column, s.left_style, s.left_rgb, s.left_label_given, s.left_label);
  }
  if (s.right_style != -1) {
    marker(text, 'R', s.right_column, s.right_style, s.right_rgb, s.right_label_given,
           s.right_label);
  }
  if (s.star_given != -1) {
    text += "M " + std::to_string(s.star_style);
    colour(text, s.star_rgb);
    text += '\n';
  }
  if (s.stripe_given != -1) {
    text += "V " + std::to_string(s.stripe_style);
    colour(text, s.stripe_rgb);
    text += '\n';
  }
  return text;
}

bool recorded_by_this_version(const std::string& inputs) {
  const std::string version = std::string("mok ") + mok_version + "\n";
  return inputs.compare(0, version.size(), version) == 0;
}

std::string dark_picture_inputs(const std::string& painted_on) {
  return head(painted_on, false);
}

}  // namespace mok
