/*
 * Works on the ini-style text of Konsole's profiles and colour schemes: it reads the settings that
 * decide where the cells lie, and makes a copy of the user's scheme with a picture as its
 * wallpaper. Lines are split and classified by a few small helpers, on which both ini_value and
 * wallpaper_scheme rest. A generated scheme is named by a hash of its sources, and is_mok_scheme
 * knows such a name again by its form. Everything goes in and out as strings, so reading and
 * writing files is left to the caller.
 */
#include "terminal/konsole/konsole_scheme.h"

#include <cstring>
#include <vector>

#include "os/whole_number.h"

namespace mok {

namespace {

// The lines of a text, each without its line end (LF or CR LF).
std::vector<std::string> lines_of(const std::string& text) {
  // Empty lines in the middle are kept, so a scheme copied line by line keeps its spacing. A line
  // end at the very end of the text adds no empty line after it.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A group's header line ("[General]"), or nothing for any other line.
std::optional<std::string> group_of(const std::string& line) {
  const std::string t = trimmed(line);
  // The size is checked first because front() and back() may not be called on an empty string.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return t.substr(1, t.size() - 2);
}

// The key of a "key=value" line, or nothing.
std::optional<std::string> key_of(const std::string& line) {
  const std::string t = trimmed(line);
  if (t.empty() || t[0] == '#') return std::nullopt;
  const std::size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return trimmed(t.substr(0, eq));
}

int number_or(const std::optional<std::string>& v, int otherwise, int lowest, int highest) {
  // A value out of range gives the fallback and is not clamped: with a highest of 80, a margin of
  // 90 counts as not set.
  const std::optional<unsigned long long> digits = v ? whole_number(*v, 4) : std::nullopt;
  if (!digits) return otherwise;
  const int n = static_cast<int>(*digits);  // four digits at most
  return n < lowest || n > highest ? otherwise : n;
}

bool flag_or(const std::optional<std::string>& v, bool otherwise) {
  if (!v) return otherwise;
  if (*v == "true" || *v == "1") return true;
  if (*v == "false" || *v == "0") return false;
  return otherwise;
}

}  // namespace

std::optional<std::string> ini_value(const std::string& text, const std::string& group,
                                     const std::string& key) {
  // The search goes on after a match, so the last of several lines with the key wins, also where
  // the group appears more than once.
  std::optional<std::string> found;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (const std::optional<std::string> g = group_of(line)) {
      inside = *g == group;
      continue;
    }
    // A line without a key compares unequal to any key and is skipped. The value starts after the
    // first '=', so it may itself contain one.
    if (!inside || key_of(line) != key) continue;
    found = trimmed(line.substr(line.find('=') + 1));
  }
  return found;
}

bool safe_konsole_name(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (const char c : name) {
    // Where char is signed, the bytes of UTF-8 letters beyond ASCII are negative; without c >= 0
    // they would count as control characters and such names would be refused.
    if (c == '/' || c == '\\' || (c >= 0 && c < ' ') || c == '\x7f') return false;
  }
  return true;
}

konsole_profile read_konsole_profile(const std::string& text) {
  konsole_profile p;
  const std::optional<std::string> scheme = ini_value(text, "Appearance", "ColorScheme");
  // A name that does not pass leaves the profile's default scheme in place.
  if (scheme && safe_konsole_name(*scheme)) p.scheme = *scheme;
  // Konsole's profile settings allow margins up to 80 pixels.
  p.margin = number_or(ini_value(text, "General", "TerminalMargin"), p.margin, 0, 80);
  p.scrolled_lines_strip =
      flag_or(ini_value(text, "Scrolling", "HighlightScrolledLines"), p.scrolled_lines_strip);
  p.centred = flag_or(ini_value(text, "General", "TerminalCenter"), p.centred);
  return p;
}

konsole_offset cell_offset(const konsole_profile& profile) {
  constexpr int strip_width = 3;
  // The strip for scrolled lines adds to the first value alone: a margin of 1 with the strip gives
  // {4, 1}.
  return {profile.margin + (profile.scrolled_lines_strip ? strip_width : 0), profile.margin};
}

std::optional<rgb8> scheme_colour(const std::string& value) {
  // Takes "#rrggbb" or decimal "r,g,b". A fourth number is allowed and must be from 0 to 255 as
  // well, but is then dropped.
  const std::string v = trimmed(value);
  const auto hex_digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  if (v.size() == 7 && v[0] == '#') {
    int d[6];
    for (int i = 0; i < 6; ++i) {
      d[i] = hex_digit(v[i + 1]);
      if (d[i] < 0) return std::nullopt;
    }
    return rgb8{static_cast<uint8_t>(d[0] * 16 + d[1]), static_cast<uint8_t>(d[2] * 16 + d[3]),
                static_cast<uint8_t>(d[4] * 16 + d[5])};
  }
  std::vector<int> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = v.find(',', at);
    // At the last part `comma` is npos, and substr cuts the oversized count down to the rest of
    // the text. A part that is no number from 0 to 255 becomes -1 and ends the reading below.
    parts.push_back(number_or(trimmed(v.substr(at, comma - at)), -1, 0, 255));
    if (parts.back() < 0 || parts.size() > 4) return std::nullopt;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (parts.size() < 3) return std::nullopt;
  return rgb8{static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
              static_cast<uint8_t>(parts[2])};
}

std::optional<std::string> wallpaper_scheme(const std::string& user_scheme,
                                            const std::string& picture_path,
                                            std::optional<rgb8> under_text) {
  // Values are trimmed when they are read, as in ini_value, so a path ending in a blank would come
  // back changed.
  if (picture_path.empty() || picture_path[0] != '/' || picture_path.back() == ' ') {
    return std::nullopt;
  }
  for (const char c : picture_path) {
    // A line end in the path would end the Wallpaper line early, and a backslash starts an escape
    // in this format.
    if ((c >= 0 && c < ' ') || c == '\x7f' || c == '\\') return std::nullopt;
  }
  // The user's lines stay as they are but for those the wallpaper sets; its own [General] group
  // comes last, which the format merges with any earlier one.
  static const char* const replaced[] = {"Description", "Wallpaper",         "FillStyle",
                                         "Anchor",      "WallpaperFlipType", "WallpaperOpacity"};
  std::string out;
  bool general = false, text_group = false;
  for (const std::string& line : lines_of(user_scheme)) {
    if (const std::optional<std::string> g = group_of(line)) {
      general = *g == "General";
      text_group = false;
      for (const char* t : konsole_text_groups) text_group = text_group || *g == t;
    }
    bool keep = true;
    const std::optional<std::string> key = key_of(line);
    if (general) {
      // Header, comment and blank lines have no key, which differs from every name in the list, so
      // they stay.
      for (const char* r : replaced) keep = keep && key != r;
    }
    // The text colours it sets come last, below.
    if (under_text && text_group && key == "Color") keep = false;
    if (keep) out += line + "\n";
  }
  if (under_text) {
    rgb8 normal{};  // Konsole's own default text colour
    for (const char* group : konsole_text_groups) {
      // Read from the user's text and not from `out`, where the Color lines of these groups have
      // already been dropped.
      const std::optional<std::string> v = ini_value(user_scheme, group, "Color");
      const std::optional<rgb8> own = v ? scheme_colour(*v) : std::nullopt;
      const rgb8 users = own.value_or(normal);
      // Where text_colour_to_set gives nothing, the user's colour is written back, since its line
      // was left out above.
      const rgb8 c = text_colour_to_set(*under_text, users).value_or(users);
      // The first group's result stands in for later groups that have no colour of their own, so
      // that group has to be handled first.
      if (group == konsole_text_groups[0]) normal = c;
      out += "\n[" + std::string(group) + "]\nColor=" + std::to_string(c.r) + "," +
             std::to_string(c.g) + "," + std::to_string(c.b) + "\n";
    }
  }
  out += "\n[General]\nDescription=mok's picture\nWallpaper=" + picture_path +
         "\nFillStyle=NoScaling\nAnchor=0,0\n";
  return out;
}

std::string konsole_scheme_switch(const std::string& name) {
  // The name goes in as it is, and a BEL inside it would end the sequence early; safe_konsole_name
  // refuses names with control characters.
  return "\x1b]50;ColorScheme=" + name + "\a";
}

std::string konsole_scheme_name(const std::string& user_scheme, const std::vector<uint8_t>& png) {
  // FNV-1a over the scheme, a separator no text holds, and the picture: 64 bits, so that two
  // pictures of one user never meet under one name.
  uint64_t h = 0xcbf29ce484222325u;
  // The XOR comes before the multiplication, which is what makes this FNV-1a; the product wraps at
  // 64 bits, as the hash intends.
  const auto add = [&h](uint8_t b) {
    h ^= b;
    h *= 0x100000001b3u;
  };
  for (const char c : user_scheme) add(static_cast<uint8_t>(c));
  // Without the separator, scheme "ab" with picture "c" would hash like scheme "a" with picture
  // "bc".
  add(0);
  for (const uint8_t b : png) add(b);
  static const char digits[] = "0123456789abcdef";
  std::string name = konsole_scheme_prefix;
  // Writes the highest four bits first and keeps leading zeros, so there are always 16 digits, the
  // length is_mok_scheme checks for.
  for (int shift = 60; shift >= 0; shift -= 4) name += digits[(h >> shift) & 15];
  return name;
}

bool is_mok_scheme(const std::string& name) {
  const std::size_t prefix = std::strlen(konsole_scheme_prefix);
  if (name.size() != prefix + 16 || name.compare(0, prefix, konsole_scheme_prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix; i < name.size(); ++i) {
    // Capital digits are refused because konsole_scheme_name writes small ones.
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  }
  return true;
}

}  // namespace mok
