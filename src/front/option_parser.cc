// The option parser.  Every option is a slash or hyphen, one letter, then single characters at
// fixed positions; a field past the end of a short argument reads the NUL padding of its entry.
#include "front/option_parser.h"

#include <array>
#include <optional>

#include "front/help_screen.h"
#include "graphics/font.h"
#include "os/run_exit.h"

namespace mok {

namespace {

// Where a label's text begins: after "/Lnnnxxx$".
constexpr int label_start = 9;

// One line-style digit, "0" to "4", or -1.
int16_t line_style_value(char c) {
  return (c >= '0' && c <= '4') ? int16_t(c - '0') : -1;
}

// One fill-style digit, "0" to "9" or "a" to "c" in either case, or -1.
int16_t fill_style_value(char c) {
  const int16_t v = hex_digit_value(c);
  return v <= 12 ? v : -1;
}

// Three hexadecimal digits from position at, in the order R, G, B.
bool read_rgb(const char* arg, int at, rgb4& out) {
  const int16_t r = hex_digit_value(arg[at]);
  const int16_t g = hex_digit_value(arg[at + 1]);
  const int16_t b = hex_digit_value(arg[at + 2]);
  if (r < 0 || g < 0 || b < 0) return false;
  out = rgb4{uint8_t(r), uint8_t(g), uint8_t(b)};
  return true;
}

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The count of /G, read as atoi reads it: blanks, one sign, decimal digits.  The end test has
// already limited the text to two characters, so the value cannot overflow.
int16_t read_count(const char* text) {
  int i = 0;
  while (is_space(text[i])) ++i;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int16_t value = 0;
  while (text[i] >= '0' && text[i] <= '9') value = int16_t(value * 10 + (text[i++] - '0'));
  return negative ? int16_t(-value) : value;
}

// Copies the label that starts at text into label, cut to the label's room without splitting a
// double-byte character; end bounds the text in case its entry lacks a terminator.
void copy_label(const char* text, int end, std::array<char, label_size>& label) {
  int length = 0;
  while (length < end && text[length] != '\0') ++length;
  const int n = static_cast<int>(
      whole_characters_within(text, static_cast<std::size_t>(length), label_size - 1));
  for (int i = 0; i < n; ++i) label[i] = text[i];
  for (int i = n; i < label_size; ++i) label[i] = '\0';
}

// What an option's fields should hold, for the parameter error's line on standard error.
const char not_an_option[] = "an option is a slash or a hyphen and a letter";
const char unknown_letter[] = "no such option; the letters are S F X G Y 8 L R M V C ? H";
const char colour_digits[] = "the colour is three hexadecimal digits 0 to f: red, green, blue";
const char fill_digit[] = "the fill style is one hexadecimal digit 0 to c";
const char line_digit[] = "the line style is one digit 0 to 4";
const char column_digits[] = "the column is two hexadecimal digits, tens then units";
const char ends_after_colour[] = "nothing comes after the colour";
const char label_after_colour[] = "after the colour comes nothing, or $ and the label";
const char row_count_digits[] = "the row count is one or two digits, 1 to 99";
const char letter_alone[] = "nothing comes after the letter";

// Each parser below reads its fields in the order they stand and answers nullptr, or what the
// first wrong field should have held; a malformed option stores nothing.

// /Sxxx
const char* parse_background(const char* arg, layer_settings& s) {
  rgb4 rgb;
  if (!read_rgb(arg, 2, rgb)) return colour_digits;
  if (arg[5] != '\0') return ends_after_colour;
  s.background = rgb;
  return nullptr;
}

// /Fxxxx and /Vxxxx: a fill style and a colour.
const char* parse_fill(const char* arg, std::optional<styled_layer>& layer) {
  const int16_t v = fill_style_value(arg[2]);
  rgb4 c;
  if (v < 0) return fill_digit;
  if (!read_rgb(arg, 3, c)) return colour_digits;
  if (arg[6] != '\0') return ends_after_colour;
  layer = styled_layer{v, c};
  return nullptr;
}

// /Xnxxx, /Ynxxx and /Mnxxx: a line style and a colour.
const char* parse_line(const char* arg, std::optional<styled_layer>& layer) {
  const int16_t v = line_style_value(arg[2]);
  rgb4 c;
  if (v < 0) return line_digit;
  if (!read_rgb(arg, 3, c)) return colour_digits;
  if (arg[6] != '\0') return ends_after_colour;
  layer = styled_layer{v, c};
  return nullptr;
}

// /Lnnnxxx$str and /Rnnnxxx$str.  Without "$" the label stays as it was.
const char* parse_marker(const char* arg, std::optional<marker_layer>& marker) {
  const int16_t tens = hex_digit_value(arg[2]);
  const int16_t units = hex_digit_value(arg[3]);
  const int16_t v = line_style_value(arg[4]);
  rgb4 c;
  if (tens < 0 || units < 0) return column_digits;
  if (v < 0) return line_digit;
  if (!read_rgb(arg, 5, c)) return colour_digits;
  if (arg[8] != '\0' && arg[8] != '$') return label_after_colour;
  if (!marker) marker.emplace();
  marker->column = int16_t(tens * 10 + units);
  marker->style = v;
  marker->colour = c;
  if (arg[8] == '$') {
    copy_label(arg + label_start, arg_entry_size - label_start, marker->label.emplace());
  }
  return nullptr;
}

// /Gnn: one or two characters of count, which must not be 0.
const char* parse_row_count(const char* arg, layer_settings& s) {
  if (arg[4] != '\0') return row_count_digits;
  const int16_t n = read_count(arg + 2);
  if (n == 0) return row_count_digits;
  s.row_count = n;
  return nullptr;
}

// /8, /C and the help options: the letter alone.
bool is_bare(const char* arg) {
  return arg[2] == '\0';
}

// Shows the help screen and ends the run; a help option after a bad one never gets here.
[[noreturn]] void help(console& con, bool show_star_option) {
  show_help(con, show_star_option);
  end_run(1);
}

// One entry: nullptr when it is well formed, else what it should have held.
const char* parse_option(const char* arg, layer_settings& s, console& con) {
  if ((arg[0] != '/' && arg[0] != '-') || arg[1] == '\0') return not_an_option;
  switch (arg[1]) {
    case 'S':
    case 's':
      return parse_background(arg, s);
    case 'F':
    case 'f':
      return parse_fill(arg, s.fill);
    case 'X':
    case 'x':
      return parse_line(arg, s.horizontal_rules);
    case 'Y':
    case 'y':
      return parse_line(arg, s.vertical_rules);
    case 'L':
    case 'l':
      return parse_marker(arg, s.left_marker);
    case 'R':
    case 'r':
      return parse_marker(arg, s.right_marker);
    case 'M':
    case 'm':
      return parse_line(arg, s.star_table);
    case 'V':
    case 'v':
      return parse_fill(arg, s.stripes);
    case 'G':
    case 'g':
      return parse_row_count(arg, s);
    case '8':
      if (!is_bare(arg)) return letter_alone;
      s.vrule_spacing = 8;
      return nullptr;
    case 'C':
    case 'c':
      if (!is_bare(arg)) return letter_alone;
      s.clear_requested = true;
      return nullptr;
    case '?':
    case 'H':
    case 'h':
      if (!is_bare(arg)) return letter_alone;
      help(con, false);
    case '!':
      if (!is_bare(arg)) return letter_alone;
      help(con, true);
    default:
      return unknown_letter;
  }
}

}  // namespace

int16_t hex_digit_value(char c) {
  // Capitals to small letters, as tolower does in the C locale: no other byte changes.
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (c >= '0' && c <= '9') return int16_t(c - '0');
  if (c >= 'a' && c <= 'f') return int16_t(c - 'a' + 10);
  return -1;
}

void parse_options(const arg_list& list, layer_settings& settings, console& con) {
  const int16_t end = list.count < arg_list_entries ? list.count : int16_t(arg_list_entries);
  for (int16_t i = 1; i < end && !settings.param_error; ++i) {
    if (const char* problem = parse_option(list.entry[i], settings, con)) {
      settings.param_error = true;
      settings.wrong = wrong_option{i, problem};
    }
  }
}

}  // namespace mok
