// The picture in a real terminal: kitty under Xvfb with Mesa's software renderer runs mok on its
// own tty, and a screenshot of the X screen shows what the terminal drew.  The byte-level tests
// of the escape sequences cannot tell whether kitty accepts them, where it lays the picture, or
// whether the text stays above it; only the pixels can.
//
// kitty draws an image beneath the text in several passes.  Debian 12's llvmpipe, the renderer
// that LIBGL_ALWAYS_SOFTWARE picks, garbles them: the default background bleeds into the image
// (only a black background hides that) and cells with a background colour of their own turn
// black.  softpipe draws cells with the default background right, and so the test uses it with
// a background that no picture here is painted with.  Cells with a background colour of their
// own are not looked at: softpipe shows the image through them whatever its z.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "mok_process.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using KittyTerminal = terminal_test;

// Dark enough that the machine's white text stays readable on it, as the test's row of white
// blocks must.
constexpr rgb red{0x88, 0, 0};
constexpr rgb green{0, 0x88, 0};
constexpr rgb white{255, 255, 255};
constexpr rgb black{0, 0, 0};

struct mok_call {
  std::string env;  // assignments before the command, as the shell reads them
  std::string args;
  int status;
};

struct terminal_case {
  const char* name;
  std::vector<mok_call> calls;
  rgb default_cells;  // what the cells with the default background must show
};

// Every mok here runs on kitty's own tty, found as /dev/tty, with kitty's TERM and
// KITTY_WINDOW_ID, and kitty's remote control off as it is by default: the automatic choice is
// what picks the cell placement.
const terminal_case cases[] = {
    {"a red background shows in every cell with the default background", {{"", "/S800", 0}}, red},
    {"a later run replaces the picture", {{"", "/S800", 0}, {"", "/S080", 0}}, green},
    {"clearing the graphics takes the picture away",
     {{"", "/S800", 0}, {"", "/C", 1}},
     kitty_background},
    {"no picture where the terminal graphics are switched off",
     {{"MOK_TERMINAL_GRAPHICS=none", "/S800", 0}},
     kitty_background},
    {"a remote-control socket that is gone leaves the cell placement",
     {{"KITTY_LISTEN_ON=unix:/nonexistent/kitty-1", "/S800", 0}},
     red},
};

TEST_F(KittyTerminal, ShowsThePictureBeneathTheText) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  int case_number = 0;
  for (const terminal_case& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir run_dir;
    const std::string done = run_dir.file("done");
    const std::string statuses = run_dir.file("statuses");
    const std::string mok_errors = run_dir.file("mok.err");
    const std::string typed = run_dir.file("typed");

    std::string script =
        "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS\n"
        "export MOK_SCREEN=" +
        quoted(run_dir.file("screen.png")) + "\n";
    for (const mok_call& call : c.calls) {
      script += call.env + " " + quoted(MOK_BINARY) + " " + call.args + " 2>>" +
                quoted(mok_errors) + "\necho $? >>" + quoted(statuses) + "\n";
    }
    // Whatever the terminal answered would wait as typed input for the shell.
    script += pending_input_command(typed) + "\n";
    // The row of blocks comes after mok.
    script += text_row_command() + "\n: >" + quoted(done) + "\n" + stay_open;
    write_file(run_dir.file("run.sh"), script);

    const std::string kitty_log = run_dir.file("kitty.log");
    child term(kitty_command(kitty, 10, {}, {"sh", run_dir.file("run.sh")}),
               x_env(run_dir, x.display), kitty_log);
    ASSERT_TRUE(term.started()) << "cannot start " << kitty;

    wait_until([&] { return read_file(done) || term.status(); }, start_timeout);
    if (!read_file(done)) {
      if (const auto status = term.status()) {
        GTEST_SKIP() << "kitty ended with status " << *status << " before running mok under Xvfb "
                     << x.display << ": " << tail_of(kitty_log);
      }
      GTEST_SKIP() << "kitty did not run its command within " << start_timeout.count()
                   << " s under Xvfb " << x.display << ": " << tail_of(kitty_log);
    }
    std::string expected_statuses;
    for (const mok_call& call : c.calls) expected_statuses += std::to_string(call.status) + "\n";
    EXPECT_EQ(read_file(statuses).value_or(""), expected_statuses);
    EXPECT_EQ(read_file(mok_errors).value_or(""), "");
    EXPECT_EQ(read_file(typed).value_or("(not read)"), "") << "bytes left in the shell's input";

    // Screenshots until the row of blocks shows (kitty has then drawn all that mok sent) and
    // the cells show what they must.
    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    screenshot_with_grid(x, run_dir, shot, grid, [&](const screenshot& s, const cell_grid& g) {
      return share_of(s, g, c.default_cells, false) > 0.95 && share_of(s, g, white, true) > 0.95;
    });
    if (!shot) {
      GTEST_SKIP() << "import cannot take a screenshot of " << x.display << ": "
                   << tail_of(run_dir.file("import.log"));
    }
    if (!grid && screen_share(*shot, black) == 1) {
      GTEST_SKIP() << "kitty draws nothing under Xvfb with software GL: " << tail_of(kitty_log);
    }
    const auto keep_shot = [&] {
      // Kept for a look at what the terminal showed.
      const std::string kept =
          std::string(::testing::TempDir()) + "kitty-shot-" + std::to_string(case_number) + ".png";
      write_file(kept, read_file(run_dir.file("shot.png")).value_or(""));
      return kept;
    };
    ASSERT_TRUE(grid) << "the row of white blocks never showed whole (red share of the screen "
                      << screen_share(*shot, red) << "); screenshot kept as " << keep_shot();

    // The messages, and so the kept screenshot, come only with a failure.
    EXPECT_GT(share_of(*shot, *grid, c.default_cells, false), 0.95)
        << "cells " << grid->cell_width << "x" << grid->cell_height << " at " << grid->left << ","
        << grid->top << "; red share " << share_of(*shot, *grid, red, false)
        << ", background share " << share_of(*shot, *grid, kitty_background, false)
        << "; screenshot kept as " << keep_shot();
    EXPECT_GT(share_of(*shot, *grid, white, true), 0.95)
        << "the text lies beneath the picture; screenshot kept as " << keep_shot();
    ++case_number;
  }
}

}  // namespace
}  // namespace mok::testing
