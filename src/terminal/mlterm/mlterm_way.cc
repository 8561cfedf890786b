/*
 * Turns a plane into the escape sequence that sets mlterm's wall picture, or clears it. Showing
 * and taking away share one path: the environment is gathered into one struct, the terminal is
 * proved to be mlterm and measured, and only then are bytes made. The measuring starts from the
 * console's own pixel size, refines it with the settings file and the terminal's command line, and
 * lets the X window's size override the border where the two agree. The resulting place then fixes
 * the layout of the PNG, which is written to disk before its path is sent.
 */
#include "terminal/mlterm/mlterm_way.h"

#include <unistd.h>

#include "os/processes.h"
#include "os/text_file.h"
#include "os/whole_number.h"
#include "terminal/kept_picture.h"
#include "terminal/x_window.h"

namespace mok {

namespace {

// ~/.mlterm/main is a few dozen lines.
constexpr std::size_t max_settings = 64 * 1024;
// A command line of a terminal's.
constexpr std::size_t max_command_line = 64 * 1024;

// Carriage return is in the set so that a line of a CRLF file loses it; text of blanks alone gives
// an empty string.
std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Two hexadecimal digits at s[at], or one doubled.
std::optional<uint8_t> channel(const std::string& s, std::size_t at, std::size_t digits) {
  // A single digit is doubled by the factor 17: "a" is 10, and 10 * 17 = 170 = 0xaa. Two digits go
  // through the loop: "80" gives 8 * 16 + 0 = 128.
  int v = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::optional<int> d = at + i < s.size() ? hex_digit(s[at + i]) : std::nullopt;
    if (!d) return std::nullopt;
    v = v * 16 + *d;
  }
  return static_cast<uint8_t>(digits == 1 ? v * 17 : v);
}

// X window ids are 32 bits wide and 0 names no window, so both bounds are refused before the cast
// could cut a larger number short.
std::optional<uint32_t> window_number(const std::string& s) {
  const std::optional<unsigned long long> v = whole_number(s, 10);
  if (!v || *v == 0 || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// The background colour mlterm's command line gives it (-b COLOUR, --bg=COLOUR, --bg COLOUR).
std::optional<std::string> command_line_background(long long pid) {
  const std::optional<std::string> line =
      read_regular_file(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), max_command_line);
  if (!line) return std::nullopt;
  std::vector<std::string> args;
  for (std::size_t at = 0; at < line->size();) {
    // The arguments are separated by NUL bytes. A last one without its NUL gives npos, which is
    // cut to the line's size, and the step past it then ends the loop.
    const std::size_t end = std::min(line->find('\0', at), line->size());
    args.push_back(line->substr(at, end - at));
    at = end + 1;
  }
  std::optional<std::string> found;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if ((args[i] == "-b" || args[i] == "--bg") && i + 1 < args.size()) {
      // The value is stepped over, so that it is not itself read as an option; a later background
      // option replaces an earlier one.
      found = args[++i];
    } else if (args[i].compare(0, 5, "--bg=") == 0) {
      found = args[i].substr(5);
    } else if (args[i] == "-e") {
      // What follows -e is the command run inside the terminal, whose own -b would otherwise be
      // taken for mlterm's.
      break;
    }
  }
  return found;
}

}  // namespace

std::optional<rgb8> mlterm_colour(const std::string& text) {
  const std::string s = trimmed(text);
  if (s == "black") return rgb8{0, 0, 0};
  if (s == "white") return rgb8{255, 255, 255};
  std::size_t digits = 0, r = 0, g = 0, b = 0;
  if (s.size() == 4 && s[0] == '#') {
    digits = 1, r = 1, g = 2, b = 3;
  } else if (s.size() == 7 && s[0] == '#') {
    // The lengths are tested first, so the fixed positions are within the string: in
    // "rgb:ff/80/00" the slashes are at 6 and 9 and the channels start at 4, 7 and 10.
    digits = 2, r = 1, g = 3, b = 5;
  } else if (s.size() == 12 && s.compare(0, 4, "rgb:") == 0 && s[6] == '/' && s[9] == '/') {
    digits = 2, r = 4, g = 7, b = 10;
  } else {
    return std::nullopt;
  }
  const std::optional<uint8_t> cr = channel(s, r, digits), cg = channel(s, g, digits),
                               cb = channel(s, b, digits);
  if (!cr || !cg || !cb) return std::nullopt;
  return rgb8{*cr, *cg, *cb};
}

std::optional<std::string> mlterm_setting(const std::string& text, const std::string& key) {
  std::optional<std::string> value;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = line.find('=');
    // Only the first equals sign splits the line, so a value may hold more of them. The # test
    // looks at the start of the line alone, which leaves a value such as #102030 whole.
    if (eq == std::string::npos || trimmed(line).compare(0, 1, "#") == 0) continue;
    if (trimmed(line.substr(0, eq)) == key) value = trimmed(line.substr(eq + 1));
  }
  return value;
}

std::optional<mlterm_place> mlterm_applies(const mlterm_env& env, const console& con) {
  // Stays 0 when forced, and then no command line is read further down.
  long long terminal = 0;
  if (!env.forced) {
    if (env.mlterm.empty() || env.term.compare(0, 6, "mlterm") != 0 || !env.tmux.empty()) {
      return std::nullopt;
    }
    const std::optional<unsigned> pts = console_pts(con.terminal_device());
    const std::optional<long long> holder =
        pts ? terminal_ancestor(::getpid(), *pts) : std::nullopt;
    if (!holder || process_name(*holder) != "mlterm") return std::nullopt;
    terminal = *holder;
  }
  const std::optional<console::window_size> size = con.terminal_size();
  if (!size || size->x_pixels <= 0 || size->y_pixels <= 0 || size->columns <= 0 ||
      size->rows <= 0) {
    return std::nullopt;
  }
  mlterm_place place;
  // Division rounds down: 720x448 pixels with 80x25 cells give a cell of 9x17. The 23 pixel rows
  // left over still count in the picture's height, which is taken from the pixel size. Fewer
  // pixels than columns or rows would give 0, refused next.
  place.cell = {size->x_pixels / size->columns, size->y_pixels / size->rows};
  if (place.cell.width < 1 || place.cell.height < 1 || place.cell.width > max_cell_width ||
      place.cell.height > max_cell_height) {
    return std::nullopt;
  }
  std::optional<std::string> settings;
  if (!env.home.empty() && env.home[0] == '/') {
    settings = read_regular_file((env.home + "/.mlterm/main").c_str(), max_settings);
  }
  if (settings) {
    if (const std::optional<std::string> b = mlterm_setting(*settings, "inner_border")) {
      // At most three digits, and at least one, keep std::stoi from throwing; anything else leaves
      // the default border.
      if (b->size() <= 3 && b->find_first_not_of("0123456789") == std::string::npos &&
          !b->empty()) {
        place.border = std::stoi(*b);
      }
    }
    if (const std::optional<std::string> bg = mlterm_setting(*settings, "bg_color")) {
      place.background = mlterm_colour(*bg);
    }
  }
  if (terminal > 0) {
    if (const std::optional<std::string> bg = command_line_background(terminal)) {
      // Replaces the settings file's colour even when this one cannot be parsed: "navy" leaves the
      // background unknown rather than keeping a colour the command line has overruled.
      place.background = mlterm_colour(*bg);
    }
  }
  place.border = std::min(place.border, max_cell_offset);
  place.width = size->x_pixels + 2 * place.border;
  place.height = size->y_pixels + 2 * place.border;
  // X knows the window's size itself, border and all: where it is the text area with an even
  // border around it, that border is mlterm's.
  if (const std::optional<uint32_t> window = window_number(env.x_window_id)) {
    const x_window_reply reply = x_window_sizes(env.x_display, {*window}, env.x_limit);
    place.x_waited_out = reply.waited_out;
    const std::optional<pixel_size> x = reply.sizes.front();
    // A text area of 800x475 in a window of 804x479 differs by 4 both ways, so the border is 2.
    // Differences that are odd or unequal, as with something along one side only, cannot be an
    // even border, and the size computed above stands.
    if (x && x->width > size->x_pixels && x->height > size->y_pixels &&
        (x->width - size->x_pixels) % 2 == 0 &&
        x->width - size->x_pixels == x->height - size->y_pixels &&
        (x->width - size->x_pixels) / 2 <= max_cell_offset) {
      place.border = (x->width - size->x_pixels) / 2;
      place.width = x->width;
      place.height = x->height;
    }
  }
  return place;
}

std::vector<uint8_t> mlterm_picture(const plane& p, const mlterm_place& place) {
  plane_png_layout layout;
  layout.cell = place.cell;
  layout.left = place.border;
  layout.top = place.border;
  layout.width = place.width;
  layout.height = place.height;
  layout.black_clear = true;
  // Points into place, which outlives the encoding on the next line.
  layout.clear_as = place.background ? &*place.background : nullptr;
  return encode_plane_png(p, layout);
}

std::optional<std::string> mlterm_show(const mlterm_env& env, const std::vector<uint8_t>& png) {
  const std::optional<std::string> path = keep_picture(env.picture_folder, png, env.charset);
  if (!path) return std::nullopt;
  return "\x1b]5379;wall_picture=" + *path + "\a";
}

std::string mlterm_remove() {
  return "\x1b]5379;wall_picture=\a";
}

namespace {

// mlterm's wall picture, where the console proves to be in one, as urxvt_bytes.
std::optional<std::string> mlterm_bytes(console& con, bool display_on, terminal_pictures& pictures,
                                        const terminal_env& env, std::chrono::milliseconds x_limit,
                                        terminal_waits& waits) {
  // Filled by position, so the order must match the fields of mlterm_env: most are strings, and
  // two swapped ones would still compile.
  mlterm_env m{env.term,
               env.mlterm,
               env.tmux,
               env.x_display,
               env.x_window_id,
               env.home,
               env.konsole.state_folder.empty() ? "" : env.konsole.state_folder + "/mlterm",
               env.choice == "mlterm"};
  m.x_limit = x_limit;
  m.charset = con.charset();
  const std::optional<mlterm_place> place = mlterm_applies(m, con);
  if (!place) return std::nullopt;
  if (place->x_waited_out) {
    waits.x_window = x_limit;
    waits.x_window_way = terminal_way::mlterm;
    waits.x_window_picture_sent = true;
  }
  if (!display_on) return mlterm_remove();
  const plane* p = pictures.source();
  // Once mlterm is proved, a missing plane or a failed write gives an empty string, not nothing,
  // which keeps it distinct from a terminal that is not mlterm.
  return p ? mlterm_show(m, mlterm_picture(*p, *place)).value_or("") : "";
}

}  // namespace

// Looks only at the plan; the proof that the console is in mlterm comes later, in both show and
// take_away.
bool mlterm_picture_way::applies(const showing& s) const {
  return s.plan.way == terminal_way::mlterm;
}

way_result mlterm_picture_way::show(showing& s) {
  return way_result::send_or_next(
      mlterm_bytes(s.con, true, s.pictures, s.env, x_limit(s.wait), s.waits));
}

way_result mlterm_picture_way::take_away(showing& s) {
  return way_result::send_or_next(
      mlterm_bytes(s.con, false, s.pictures, s.env, x_limit(s.wait), s.waits));
}

}  // namespace mok
