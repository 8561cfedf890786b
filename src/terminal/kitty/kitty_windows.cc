/*
 * Reads kitty's list of windows and works out where the cells of an OS window start, in pixels.
 * The answer to kitty_ls_message goes through read_kitty_ls, console_os_window picks the entry
 * that holds the console, and kitty_cell_offset places the cells from that entry, the window's
 * size and the layout. filled_window_offset serves callers that have no list and know only sizes.
 * Nothing is kept between calls, and the terminal of a process is looked up through a function the
 * caller passes in.
 */
#include "terminal/kitty/kitty_windows.h"

#include <algorithm>
#include <cmath>

#include "terminal/kitty/json_text.h"
#include "terminal/kitty/kitty_message.h"

namespace mok {

namespace {

// Members absent from the JSON leave the fields at their defaults, so a window with gaps is still
// listed.
kitty_window window_of(const json_value& w) {
  kitty_window out;
  if (const json_value* v = w.get("id")) out.id = v->whole();
  if (const json_value* v = w.get("pid")) out.pid = v->whole();
  if (const json_value* v = w.get("columns")) {
    // Clamped before the cast, so a count too large for an int becomes 100000 instead of wrapping
    // round.
    out.columns = static_cast<int>(std::clamp<long long>(v->whole(0), 0, 100000));
  }
  if (const json_value* v = w.get("lines")) {
    out.lines = static_cast<int>(std::clamp<long long>(v->whole(0), 0, 100000));
  }
  if (const json_value* f = w.get("foreground_processes")) {
    for (const json_value& p : f->items) {
      if (const json_value* pid = p.get("pid")) out.foreground_pids.push_back(pid->whole());
    }
  }
  return out;
}

// The pixels left over beyond whole cells, split evenly; where the cells counted do not fit
// (a window whose font is not the painting one's), those that would.
int half_left_over(int length, int count, int cell) {
  if (length <= 0 || cell <= 0) return 0;
  // A count of 0 stands for as many cells as fit. With 805 pixels and cells of 10, 80 columns
  // leave 5 and give 2, the odd pixel falling on the far side; 85 columns do not fit, become 80
  // and give 2 as well. The product is widened here; after this line it is at most `length`, so an
  // int holds it.
  if (count <= 0 || static_cast<long long>(count) * cell > length) count = length / cell;
  return (length - count * cell) / 2;
}

}  // namespace

std::string kitty_ls_message() {
  return kitty_message("ls", false);
}

std::optional<std::vector<kitty_os_window>> read_kitty_ls(const std::string& answer) {
  if (answer.size() > max_list_answer) return std::nullopt;
  // The answer is an object of two members, the list a string in it.
  const std::optional<json_value> outer = parse_json(answer, 16);
  if (!outer) return std::nullopt;
  const json_value* ok = outer->get("ok");
  const json_value* data = outer->get("data");
  if (ok == nullptr || !ok->boolean || data == nullptr || data->type != json_value::kind::string) {
    return std::nullopt;
  }
  // The list is JSON text inside a JSON string, hence a second parse with a limit of its own.
  const std::optional<json_value> list = parse_json(data->text, max_list_values);
  if (!list || list->type != json_value::kind::array) return std::nullopt;
  std::vector<kitty_os_window> out;
  // Counts across all tabs and OS windows. Passing a limit drops the whole list, since a shortened
  // one could lack the console's window and read as if the console were not in kitty.
  std::size_t windows_in_all = 0;
  for (const json_value& o : list->items) {
    kitty_os_window w;
    if (const json_value* v = o.get("id")) w.id = v->whole();
    if (const json_value* v = o.get("platform_window_id")) {
      w.platform_window_id = static_cast<uint64_t>(std::max<long long>(v->whole(0), 0));
    }
    if (const json_value* tabs = o.get("tabs")) {
      for (const json_value& t : tabs->items) {
        ++w.tabs;
        const json_value* active = t.get("is_active_tab");
        // A tab that does not say whether it is active counts as shown.
        const bool shown = active == nullptr || active->boolean;
        if (const json_value* windows = t.get("windows")) {
          for (const json_value& k : windows->items) {
            if (++windows_in_all > max_windows) return std::nullopt;
            w.windows.push_back(window_of(k));
            if (shown) w.shown.push_back(w.windows.back());
          }
        }
      }
    }
    if (w.windows.empty()) continue;  // nothing to match it by
    // Together with the check above, this gives every entry returned at least one item in
    // `windows` and in `shown`; callers take front() of both without asking.
    if (w.shown.empty()) w.shown.push_back(w.windows.front());
    if (out.size() == max_os_windows) return std::nullopt;
    out.push_back(std::move(w));
  }
  return out;
}

// Gives the index of the first OS window that holds the console, or -1. A window matches if the
// console's process is among its foreground processes, or if its own process runs on one of the
// console's terminals. The second test is the one that works inside tmux, where the terminals are
// those of tmux's clients.
int console_os_window(const std::vector<kitty_os_window>& windows, const console_identity& console,
                      const std::function<std::optional<uint64_t>(long long pid)>& tty_of) {
  for (std::size_t i = 0; i < windows.size(); ++i) {
    for (const kitty_window& w : windows[i].windows) {
      const auto& f = w.foreground_pids;
      if (console.pid > 0 && std::find(f.begin(), f.end(), console.pid) != f.end()) {
        return static_cast<int>(i);
      }
      // The lookup is left out where it could not match, and one that finds no terminal just moves
      // on to the next window.
      if (w.pid <= 0 || console.ttys.empty() || !tty_of) continue;
      const std::optional<uint64_t> tty = tty_of(w.pid);
      if (tty && std::find(console.ttys.begin(), console.ttys.end(), *tty) != console.ttys.end()) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

int kitty_tab_bar_height(const kitty_os_window& w, cell_size cell, const kitty_layout& layout) {
  // A minimum below 1 is taken as 1, so an entry without tabs has no bar; with a minimum of 2, a
  // single tab has none either.
  if (layout.tab_bar_hidden || w.tabs < std::max(layout.tab_bar_min_tabs, 1)) return 0;
  // Points to pixels at 96 dpi, each margin rounded on its own, as kitty does; a margin past any
  // window's height counts as that.
  const auto pixels = [](double points) {
    return static_cast<int>(std::lround(std::clamp(points, 0.0, 100000.0) * 96 / 72));
  };
  // The bar is one cell high plus its margins. With cells 20 high and two margins of 5 points,
  // each margin is 6.67 pixels and rounds to 7, giving 34; rounding their sum would give 33.
  return cell.height + pixels(layout.tab_bar_margin_outer) + pixels(layout.tab_bar_margin_inner);
}

cells_start kitty_cell_offset(const kitty_os_window& w, int width, int height, cell_size cell,
                              const kitty_layout& layout) {
  const int tab_bar = kitty_tab_bar_height(w, cell, layout);
  const int top = layout.tab_bar_top ? tab_bar : 0;
  // Cells at the corner do not depend on the window's size, so callers may pass 0 for width and
  // height with such a layout.
  if (!layout.centred) return {0, top};
  // In a split no single window's count describes the whole area, so 0 is passed on and the cells
  // that fit are used.
  const bool lone = w.shown.size() == 1;
  const int columns = lone ? w.shown.front().columns : 0;
  const int lines = lone ? w.shown.front().lines : 0;
  // The bar takes its height from the area wherever it sits, but moves the cells down only when at
  // the top. A height of 615 with a top bar of 20 and 29 lines of 20 leaves 15, so the cells start
  // at 20 + 7 = 27.
  return {half_left_over(width, columns, cell.width),
          top + half_left_over(height - tab_bar, lines, cell.height)};
}

std::optional<cells_start> filled_window_offset(int width, int height, int columns, int rows,
                                                cell_size cell) {
  if (columns <= 0 || rows <= 0 || cell.width <= 0 || cell.height <= 0) return std::nullopt;
  const long long across = width - static_cast<long long>(columns) * cell.width;
  const long long down = height - static_cast<long long>(rows) * cell.height;
  // Less than one cell may be left each way, else something other than these cells has room in the
  // window. With cells of 10 by 20, a window of 805 by 615 holding 80 by 30 leaves 5 and 15 and
  // gives 2 and 7; with 29 rows 35 are left, and the result is nothing.
  if (across < 0 || down < 0 || across >= cell.width || down >= cell.height) return std::nullopt;
  return cells_start{static_cast<int>(across / 2), static_cast<int>(down / 2)};
}

}  // namespace mok
