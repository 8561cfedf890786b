/*
 * Checks three things: how kitty's list of windows is read, which OS window is said to hold the
 * console, and where the first cell is said to lie. The first two tests pass one sample list
 * through answer_with, which wraps it as kitty's answer, and then through read_kitty_ls. The two
 * layout tests build their sizes by hand and compare pixel offsets. No kitty and no real process
 * is needed, since the terminals of processes come from a map. SCOPED_TRACE puts the name of the
 * row into a failure's message.
 */
#include "terminal/kitty/kitty_windows.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace mok {
namespace {

// The list as kitty 0.26.5 gives it (trimmed): OS window 1 with two tabs, the second active
// and split in two; OS window 2 with one tab of one window, on no X window.
const char* const listed = R"([
  {"id": 1, "platform_window_id": 2097164, "tabs": [
    {"id": 1, "is_active_tab": false, "windows": [
      {"id": 1, "pid": 100, "columns": 76, "lines": 21, "env": {"TERM": "xterm-kitty"},
       "foreground_processes": [{"cmdline": ["sh"], "cwd": "/", "pid": 100},
                                {"cmdline": null, "cwd": null, "pid": 4242}]}]},
    {"id": 2, "is_active_tab": true, "windows": [
      {"id": 3, "pid": 300, "columns": 38, "lines": 21, "foreground_processes": []},
      {"id": 4, "pid": 400, "columns": 37, "lines": 21, "foreground_processes": []}]}]},
  {"id": 2, "platform_window_id": null, "tabs": [
    {"id": 3, "is_active_tab": true, "windows": [
      {"id": 5, "pid": 500, "columns": 84, "lines": 26}]}]}
])";

// The answer carries the list as a JSON string.
std::string answer_with(const std::string& list) {
  // A quote or backslash gets a backslash before it and is then appended by the common line below.
  // A raw line end is not allowed inside a JSON string, so it becomes the two characters \n. Other
  // control characters are not escaped, so a sample list with a tab in it would need a case of its
  // own here.
  std::string quoted = "\"";
  for (const char c : list) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return "{\"ok\": true, \"data\": " + quoted + "\"}";
}

TEST(KittyWindows, TheListReadsBack) {
  const auto windows = read_kitty_ls(answer_with(listed));
  // ASSERT rather than EXPECT, because the lines below dereference the optional and index into the
  // list.
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 2u);
  const kitty_os_window& first = (*windows)[0];
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.platform_window_id, 2097164u);
  EXPECT_EQ(first.tabs, 2);
  ASSERT_EQ(first.windows.size(), 3u);
  // Process 4242 counts although its cmdline and cwd are null: the pid alone matters here.
  EXPECT_EQ(first.windows[0].foreground_pids, (std::vector<long long>{100, 4242}));
  // The second tab is the active one, so windows 3 and 4 are shown, while window 1 of the first
  // tab is found in `windows` alone.
  ASSERT_EQ(first.shown.size(), 2u) << "the active tab's windows";
  EXPECT_EQ(first.shown[0].id, 3);
  EXPECT_EQ((*windows)[1].platform_window_id, 0u);
  // This window has no foreground_processes key at all and must still be read. at() throws on an
  // empty list where [] would read past its end.
  EXPECT_EQ((*windows)[1].shown.at(0).columns, 84);

  // In order: a refusal, an acceptance without data, a list cut short, an object where a list
  // belongs, and text that is no JSON.
  for (const char* refused :
       {"{\"ok\": false, \"error\": \"Remote control is disabled\"}", "{\"ok\": true}",
        "{\"ok\": true, \"data\": \"[\"}", "{\"ok\": true, \"data\": \"{}\"}", "garbage"}) {
    EXPECT_FALSE(read_kitty_ls(refused)) << refused;
  }
  // An OS window without windows cannot be reached, and windows of no known shape are skipped.
  const auto odd = read_kitty_ls(answer_with(R"([{"id": 9, "tabs": []}, 7, {"tabs": 3}])"));
  // An empty list is not the same as nothing: entries of an odd shape are dropped without turning
  // the whole answer into a refusal.
  ASSERT_TRUE(odd);
  EXPECT_TRUE(odd->empty());
}

TEST(KittyWindows, TheConsolesOwnOSWindow) {
  const auto windows = read_kitty_ls(answer_with(listed));
  ASSERT_TRUE(windows);
  // The first is the terminal of process 400, which kitty started in window 4; the second belongs
  // to no process in the map.
  const uint64_t kitty_pane = makedev(136, 3), other = makedev(136, 9);
  const std::map<long long, uint64_t> ttys = {
      {100, makedev(136, 1)}, {400, kitty_pane}, {500, makedev(136, 5)}};
  const auto tty_of = [&](long long pid) -> std::optional<uint64_t> {
    // A pid that is not in the map, such as 300, stands for a process without a known controlling
    // terminal.
    const auto it = ttys.find(pid);
    if (it == ttys.end()) return std::nullopt;
    return it->second;
  };
  struct test_case {
    const char* name;
    console_identity console;
    int os_window;
  };
  // The results are indexes into the list, not kitty's ids: 0 is the OS window with id 1. Process
  // 4242 is found by its pid with no terminals given, and in a tab that is not active. Process 7
  // is in no foreground list, so its rows rest on the terminals; with {other, kitty_pane} the
  // first matches nothing and the second has to be tried too.
  const test_case cases[] = {
      {"among a window's foreground processes", {4242, {}}, 0},
      {"on a window's terminal (in the background, or a tmux client)", {7, {other, kitty_pane}}, 0},
      {"on the terminal of another OS window", {7, {makedev(136, 5)}}, 1},
      {"an xterm started from kitty: neither", {7, {other}}, -1},
      {"nothing known", {-1, {}}, -1},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console_os_window(*windows, c.console, tty_of), c.os_window);
  }
}

TEST(KittyWindows, WhereTheCellsStart) {
  kitty_os_window lone;
  lone.tabs = 1;
  lone.shown = {kitty_window{}};
  // The layout comes last and has a default, so rows that test kitty's own defaults leave it out.
  struct test_case {
    const char* name;
    int width, height, columns, lines, tabs, shown;
    cell_size cell;
    cells_start offset;
    kitty_layout layout = {};
  };
  kitty_layout top;
  top.tab_bar_top = true;
  kitty_layout top_margins = top;  // 2 pt outside the bar, 3 inside: 3 and 4 px at 96 dpi
  top_margins.tab_bar_margin_outer = 2;
  top_margins.tab_bar_margin_inner = 3;
  kitty_layout bottom_margins = top_margins;
  bottom_margins.tab_bar_top = false;
  kitty_layout top_one_tab = top;  // tab_bar_min_tabs 1
  top_one_tab.tab_bar_min_tabs = 1;
  kitty_layout top_hidden = top;  // tab_bar_style hidden
  top_hidden.tab_bar_hidden = true;
  kitty_layout top_three_tabs = top;
  top_three_tabs.tab_bar_min_tabs = 3;
  kitty_layout top_left;  // placement_strategy top-left
  top_left.centred = false;
  kitty_layout top_left_bar = top;
  top_left_bar.centred = false;
  // Measured in kitty 0.26.5 with cells of 9x18 and of 10x22.
  const test_case cases[] = {
      {"764x484", 764, 484, 84, 26, 1, 1, {9, 18}, {4, 8}},
      {"760x476", 760, 476, 84, 26, 1, 1, {9, 18}, {2, 4}},
      {"1000x620", 1000, 620, 111, 34, 1, 1, {9, 18}, {0, 4}},
      {"756x468: the cells fill it", 756, 468, 84, 26, 1, 1, {9, 18}, {0, 0}},
      {"764x484 at 10x22", 764, 484, 76, 22, 1, 1, {10, 22}, {2, 0}},
      {"padding of 10 counted in the window's own cells",
       780,
       500,
       84,
       26,
       1,
       1,
       {9, 18},
       {12, 16}},
      {"two tabs: a bar a cell high", 764, 484, 84, 25, 2, 1, {9, 18}, {4, 8}},
      {"two tabs, the bar at the top: the cells below it",
       764,
       484,
       84,
       25,
       2,
       1,
       {9, 18},
       {4, 26},
       top},
      {"one tab, the bar at the top: no bar", 764, 484, 84, 26, 1, 1, {9, 18}, {4, 8}, top},
      {"one tab, a bar for one tab", 764, 484, 84, 25, 1, 1, {9, 18}, {4, 26}, top_one_tab},
      {"two tabs, the bar hidden", 764, 484, 84, 26, 2, 1, {9, 18}, {4, 8}, top_hidden},
      {"two tabs, a bar from three", 764, 484, 84, 26, 2, 1, {9, 18}, {4, 8}, top_three_tabs},
      {"three tabs, a bar from three", 764, 484, 84, 25, 3, 1, {9, 18}, {4, 26}, top_three_tabs},
      // 484 - 18 - 3 - 4 = 459 px for 25 rows of 18: 9 over, 4 above them.
      {"the bar's margins at the top", 764, 484, 84, 25, 2, 1, {9, 18}, {4, 29}, top_margins},
      {"the bar's margins at the bottom", 764, 484, 84, 25, 2, 1, {9, 18}, {4, 4}, bottom_margins},
      {"top-left", 764, 484, 84, 26, 1, 1, {9, 18}, {0, 0}, top_left},
      {"top-left, two tabs", 764, 484, 84, 25, 2, 1, {9, 18}, {0, 0}, top_left},
      {"top-left, the bar at the top", 764, 484, 84, 25, 2, 1, {9, 18}, {0, 18}, top_left_bar},
      {"a split: the cells a lone window would have", 764, 484, 41, 26, 1, 2, {9, 18}, {4, 8}},
      {"another font: the cells of the painting one", 764, 484, 120, 40, 1, 1, {9, 18}, {4, 8}},
      {"a window smaller than a cell", 5, 5, 0, 0, 1, 1, {9, 18}, {2, 2}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    kitty_os_window w;
    w.tabs = c.tabs;
    // Every row shows at least one window, so shown[0] exists. In a split the second window keeps
    // its zero columns and lines, and `windows` stays empty, so the results rest on `tabs` and
    // `shown`.
    w.shown.assign(static_cast<std::size_t>(c.shown), kitty_window{});
    w.shown[0].columns = c.columns;
    w.shown[0].lines = c.lines;
    EXPECT_EQ(kitty_cell_offset(w, c.width, c.height, c.cell, c.layout), c.offset);
  }
}

// The one window of an OS window with one tab fills it but for less than a cell each way;
// anything that takes a cell's room or more leaves the question to kitty's list.
TEST(KittyWindows, WhereTheCellsOfAWindowThatFillsItsOSWindowStart) {
  struct test_case {
    const char* name;
    int width, height, columns, rows;
    cell_size cell;
    std::optional<cells_start> offset;
  };
  // The limit is one whole cell: 809 - 800 = 9 and 519 - 500 = 19 are each one pixel short of a
  // 10x20 cell and give {4, 9}. With the tab bar 484 - 450 = 34 pixels are over, more than a cell
  // of 18, so there is no offset.
  const test_case cases[] = {
      {"an exact fit", 800, 500, 80, 25, {10, 20}, cells_start{0, 0}},
      {"pixels over across", 806, 484, 80, 22, {10, 22}, cells_start{3, 0}},
      {"pixels over both ways", 1000, 620, 142, 36, {7, 17}, cells_start{3, 4}},
      {"a cell less one pixel over", 809, 519, 80, 25, {10, 20}, cells_start{4, 9}},
      {"a tab bar a cell high", 764, 484, 84, 25, {9, 18}, std::nullopt},
      {"half of a split", 764, 484, 41, 26, {9, 18}, std::nullopt},
      {"cells larger than the window", 700, 400, 80, 25, {10, 20}, std::nullopt},
      {"no cells", 800, 500, 0, 0, {10, 20}, std::nullopt},
      {"no cell size", 800, 500, 80, 25, {0, 0}, std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are optionals, so an exact fit, {0, 0}, is told apart from no offset.
    EXPECT_EQ(filled_window_offset(c.width, c.height, c.columns, c.rows, c.cell), c.offset);
  }
}

}  // namespace
}  // namespace mok
