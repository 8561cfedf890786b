/*
 * Writes a run's picture as lines of text, so that two runs can be compared by comparing strings.
 * Both kinds of text start with the same head; a painting run's then adds the dates and one line
 * for each layer that is set. The version check reads only the first line of that head.
 */
#include "front/picture_inputs.h"

#include <cstring>

#include "mok_version.h"

namespace mok {

namespace {

// The version line must stay first and keep this form, because recorded_by_this_version compares
// it with the start of the text. The display line tells a run that paints no layers from one that
// leaves the display off.
std::string head(const std::string& painted_on, bool display_on) {
  return std::string("mok ") + mok_version + "\npainted " + painted_on +
         (display_on ? "\ndisplay on\n" : "\ndisplay off\n");
}

void colour(std::string& text, const rgb4& c) {
  // to_string writes each component as a decimal number, not as a character: 0, 0, 15 gives " 0 0
  // 15".
  text += ' ' + std::to_string(c.r) + ' ' + std::to_string(c.g) + ' ' + std::to_string(c.b);
}

// A marker's line; its label, which no NUL ends early, as the bytes before its NUL, after a
// count of them.  "1" or "-1" says whether it has one.
void marker(std::string& text, char letter, const marker_layer& m) {
  text += letter;
  text += ' ' + std::to_string(m.column) + ' ' + std::to_string(m.style);
  colour(text, m.colour);
  text += m.label ? " 1" : " -1";
  if (m.label) {
    // With its length written first, a label that holds a line break or a blank cannot be taken
    // for other fields.
    const std::size_t n = ::strnlen(m.label->data(), label_size);
    text += ' ' + std::to_string(n) + ' ';
    text.append(m.label->data(), n);
  }
  text += '\n';
}

}  // namespace

std::string picture_inputs(const layer_settings& s, const std::string& painted_on,
                           const date_strings& dates) {
  std::string text = head(painted_on, true);
  for (const char* date : dates.text) text += std::string("date ") + date + "\n";
  // Each layer as run_sequence paints it, only where it is painted.
  if (s.background) {
    text += 'S';
    colour(text, *s.background);
    text += '\n';
  }
  if (s.fill) {
    text += "F " + std::to_string(s.fill->style);
    colour(text, s.fill->colour);
    text += '\n';
  }
  // The row count is written only here, so /G without /X leaves the text unchanged. "/X1888" alone
  // gives "X 1 25 8 8 8".
  if (s.horizontal_rules) {
    text += "X " + std::to_string(s.horizontal_rules->style) + ' ' + std::to_string(s.row_count);
    colour(text, s.horizontal_rules->colour);
    text += '\n';
  }
  if (s.vertical_rules) {
    text += "Y " + std::to_string(s.vertical_rules->style) + ' ' + std::to_string(s.vrule_spacing);
    colour(text, s.vertical_rules->colour);
    text += '\n';
  }
  if (s.left_marker) marker(text, 'L', *s.left_marker);
  if (s.right_marker) marker(text, 'R', *s.right_marker);
  if (s.star_table) {
    text += "M " + std::to_string(s.star_table->style);
    colour(text, s.star_table->colour);
    text += '\n';
  }
  if (s.stripes) {
    text += "V " + std::to_string(s.stripes->style);
    colour(text, s.stripes->colour);
    text += '\n';
  }
  return text;
}

bool recorded_by_this_version(const std::string& inputs) {
  // The line break keeps a longer version that begins with this one from matching. Text shorter
  // than the line, empty included, compares unequal.
  const std::string version = std::string("mok ") + mok_version + "\n";
  return inputs.compare(0, version.size(), version) == 0;
}

std::string dark_picture_inputs(const std::string& painted_on) {
  return head(painted_on, false);
}

}  // namespace mok
