/*
 * Finds out whether the console sits in an rxvt-unicode window, builds a picture for that window
 * and gives the escape sequence that shows it. Showing and taking away both go through
 * urxvt_bytes, which fills a urxvt_env, asks urxvt_applies for the place and then either encodes
 * the plane or takes the one clear pixel. Both kinds of picture are kept as a file by urxvt_show,
 * and the sequence carries only that file's path. Nothing is written to the terminal here: the
 * bytes go back in a way_result.
 */
#include "terminal/urxvt/urxvt_way.h"

#include <unistd.h>

#include "os/processes.h"
#include "os/whole_number.h"
#include "terminal/kept_picture.h"
#include "terminal/tmux_clients.h"
#include "terminal/x_window.h"

namespace mok {

namespace {

// 4294967295 has ten digits, but so has 4294967296, which the cast would wrap to 0: hence the
// comparison after the parse. 0 names no window.
std::optional<uint32_t> window_number(const std::string& s) {
  const std::optional<unsigned long long> v = whole_number(s, 10);
  if (!v || *v == 0 || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// The terminals the console shows on, as /dev/pts indices.
std::vector<unsigned> shown_on(const urxvt_env& env, const console& con) {
  std::vector<unsigned> ptys;
  if (!env.tmux.empty()) {
    for (const uint64_t tty : tmux_client_ttys(env.tmux, env.tmux_pane)) {
      if (const std::optional<unsigned> n = pts_index(tty)) ptys.push_back(*n);
    }
  } else if (const std::optional<unsigned> n = console_pts(con.terminal_device())) {
    ptys.push_back(*n);
  }
  return ptys;
}

}  // namespace

urxvt_finding urxvt_applies(const urxvt_env& env, const console& con) {
  urxvt_finding found;
  // Only the first 12 characters count, so rxvt-unicode-256color passes too. Inside tmux, TERM is
  // tmux's own and tells nothing of the terminal outside, so it is not looked at.
  if (!env.forced && env.tmux.empty() && env.term.compare(0, 12, "rxvt-unicode") != 0) {
    return found;
  }
  const std::optional<uint32_t> window = window_number(env.x_window_id);
  x_window_look_reply reply;
  if (window) reply = look_at_x_window(env.x_display, *window, env.x_limit);
  found.x_waited_out = reply.waited_out;
  const std::optional<x_window_look>& look = reply.look;
  if (!env.forced) {
    if (!look || look->wm_class != "URxvt" || look->pid <= 0 ||
        process_owner(look->pid) != ::geteuid()) {
      return found;
    }
    bool holds = false;
    // One client in this window is enough. An empty list, as for a detached tmux session, leaves
    // holds false and the console unproven.
    for (const unsigned n : shown_on(env, con)) {
      holds = holds || holds_pty_master("/proc", look->pid, n);
    }
    if (!holds) return found;
  }
  // Set before look is tested: a forced console that X tells nothing of still gets a place, with
  // width and height 0.
  found.place = urxvt_default_place;
  if (!look) return found;
  if (look->width > 0 && look->height > 0) {
    found.place->width = look->width;
    found.place->height = look->height;
  }
  if (look->children.empty()) return found;
  const x_child_window* text = &look->children.front();
  for (const x_child_window& c : look->children) {
    // The cast comes before the multiplication, so the areas are computed as long. On a tie the
    // earlier child stays.
    if (static_cast<long>(c.width) * c.height > static_cast<long>(text->width) * text->height) {
      text = &c;
    }
  }
  // Both offsets are taken or neither: a child at x 12, y -1 leaves the default 14 and 2, while
  // the window's size set above stays.
  if (text->x >= 0 && text->y >= 0 && text->x <= max_cell_offset && text->y <= max_cell_offset) {
    found.place->left = text->x;
    found.place->top = text->y;
  }
  return found;
}

std::vector<uint8_t> urxvt_picture(const plane& p, cell_size cell, const urxvt_place& place,
                                   int columns, int rows) {
  plane_png_layout layout;
  layout.cell = cell;
  layout.left = place.left;
  layout.top = place.top;
  layout.black_clear = true;
  layout.columns = columns;
  layout.rows = rows;
  layout.width = place.width;
  layout.height = place.height;
  layout.outside_filled = true;
  return encode_plane_png(p, layout);
}

std::string urxvt_picture_sequence(const std::string& path) {
  return "\x1b]20;" + path + ";0x0+0+0\a";
}

std::optional<std::string> urxvt_show(const urxvt_env& env, const std::vector<uint8_t>& png) {
  const std::optional<std::string> path = keep_picture(env.picture_folder, png, env.charset);
  if (!path) return std::nullopt;
  return urxvt_picture_sequence(*path);
}

std::optional<std::string> urxvt_remove(const urxvt_env& env) {
  return urxvt_show(env, transparent_pixel_png());
}

namespace {

// rxvt-unicode's picture, where the console proves to be in one: over its whole window, at the
// size X tells and the console's cells; the one clear pixel where the display is off, which
// leaves the terminal's own background, never set by mok, all over.
// Nothing where the console is no rxvt-unicode's; "" where the picture could not be had or kept.
std::optional<std::string> urxvt_bytes(console& con, bool display_on, terminal_pictures& pictures,
                                       const terminal_env& env, std::chrono::milliseconds x_limit,
                                       terminal_waits& waits) {
  // The values go by position and must follow the order of urxvt_env's fields; x_limit and charset
  // are set after it.
  urxvt_env u{env.term,
              env.tmux,
              env.tmux_pane,
              env.x_display,
              env.x_window_id,
              env.konsole.state_folder.empty() ? "" : env.konsole.state_folder + "/urxvt",
              env.choice == "urxvt"};
  u.x_limit = x_limit;
  u.charset = con.charset();
  const urxvt_finding found = urxvt_applies(u, con);
  // Noted before the place is tested, so that a wait that ran out is told even when it left the
  // console unproven.
  if (found.x_waited_out) {
    waits.x_window = x_limit;
    waits.x_window_way = terminal_way::urxvt;
    waits.x_window_picture_sent = found.place.has_value();
  }
  if (!found.place) return std::nullopt;
  waits.urxvt_console = true;
  if (!display_on) return urxvt_remove(u).value_or("");
  const plane* p = pictures.source();
  if (p == nullptr) return "";
  int columns = 80, rows = 25;
  if (const std::optional<console::window_size> size = con.terminal_size()) {
    if (size->columns > 0 && size->rows > 0) columns = size->columns, rows = size->rows;
  }
  return urxvt_show(u, urxvt_picture(*p, console_cell(con).value_or(plane_cell), *found.place,
                                     columns, rows))
      .value_or("");
}

}  // namespace

bool urxvt_picture_way::applies(const showing& s) const {
  return s.plan.way == terminal_way::urxvt;
}

way_result urxvt_picture_way::show(showing& s) {
  return way_result::send_or_next(
      urxvt_bytes(s.con, true, s.pictures, s.env, x_limit(s.wait), s.waits));
}

way_result urxvt_picture_way::take_away(showing& s) {
  return way_result::send_or_next(
      urxvt_bytes(s.con, false, s.pictures, s.env, x_limit(s.wait), s.waits));
}

}  // namespace mok
