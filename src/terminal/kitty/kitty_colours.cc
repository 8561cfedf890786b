#include "terminal/kitty/kitty_colours.h"

#include <vector>

#include "terminal/kitty/kitty_message.h"

namespace mok {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ascii(char c) {
  return (static_cast<unsigned char>(c) & 0x80) == 0;
}

// Python's whitespace as int() strips it, within ASCII.
bool int_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// "#" and the digits after it: Python's len() counts characters, not bytes; the primaries are the runs of
// hex digits a third of that long that re.findall finds, each a digit doubled or the first two.
// Fewer than three leave the rest 0, as kitty's Color does.
kitty_colour read_sharp(const std::string& digits) {
  std::size_t characters = 0;
  for (const char c : digits) {
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++characters;
  }
  if (characters != 3 && characters != 6 && characters != 9 && characters != 12) return {};
  const std::size_t part = characters / 3;
  std::vector<int> primaries;
  for (std::size_t at = 0; at + part <= digits.size() && primaries.size() < 3;) {
    std::size_t n = 0;
    while (n < part && hex_value(digits[at + n]) >= 0) ++n;
    if (n < part) {
      ++at;
      continue;
    }
    primaries.push_back(part == 1 ? hex_value(digits[at]) * 17
                                  : hex_value(digits[at]) * 16 + hex_value(digits[at + 1]));
    at += part;
  }
  primaries.resize(3, 0);
  kitty_colour c{kitty_colour::kind::colour, {}};
  c.colour = {static_cast<uint8_t>(primaries[0]), static_cast<uint8_t>(primaries[1]),
              static_cast<uint8_t>(primaries[2])};
  return c;
}

// One primary of "rgb:": a character is doubled, and of more the first two go to Python's
// int(_, 16), which takes blanks around, a sign and digits; a negative one wraps round as the
// byte kitty's Color keeps.  Nothing for a refusal; -1 where a character is not ASCII (Python
// would take some of those, other digits and blanks, as digits and blanks).
std::optional<int> read_rgb_primary(const std::string& part) {
  if (part.empty()) return std::nullopt;
  const std::string two = part.size() == 1 ? part + part : part.substr(0, 2);
  if (!ascii(two[0]) || !ascii(two[1])) return -1;
  std::size_t a = 0, b = two.size();
  while (a < b && int_space(two[a])) ++a;
  while (b > a && int_space(two[b - 1])) --b;
  int sign = 1;
  if (a < b && (two[a] == '+' || two[a] == '-')) {
    if (two[a] == '-') sign = -1;
    ++a;
  }
  if (a == b) return std::nullopt;
  int v = 0;
  for (; a < b; ++a) {
    const int d = hex_value(two[a]);
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  return (sign * v + 256) % 256;
}

kitty_colour read_rgb(const std::string& fields) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t slash = fields.find('/', at);
    parts.push_back(fields.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  if (parts.size() != 3) return {};
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<int> p = read_rgb_primary(parts[i]);
    if (!p) return {};
    if (*p < 0) return {kitty_colour::kind::unknown, {}};
    v[i] = *p;
  }
  kitty_colour c{kitty_colour::kind::colour, {}};
  c.colour = {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2])};
  return c;
}

}  // namespace

kitty_colour read_kitty_colour(const std::string& value) {
  // kitty looks the value up among its names first; none of them starts so.
  if (!value.empty() && value[0] == '#') return read_sharp(value.substr(1));
  if (value.size() >= 4 && (value[0] == 'r' || value[0] == 'R') &&
      (value[1] == 'g' || value[1] == 'G') && (value[2] == 'b' || value[2] == 'B') &&
      value[3] == ':') {
    return read_rgb(value.substr(4));
  }
  return {kitty_colour::kind::unknown, {}};
}

std::string kitty_set_foreground_message(rgb8 colour, const std::string& window_match,
                                         bool no_response) {
  const long value = static_cast<long>(colour.r) << 16 | colour.g << 8 | colour.b;
  std::string m = ",\"payload\":{\"colors\":{\"foreground\":" + std::to_string(value) + "},";
  // The match is "id:" and digits, as choose_terminal_plan makes it.
  m += window_match.empty() ? "\"match_window\":null,\"all\":true"
                            : "\"match_window\":\"" + window_match + "\",\"all\":false";
  m += ",\"configured\":false,\"reset\":false}";
  return kitty_message("set-colors", no_response, m);
}

}  // namespace mok
