// mok --show in real kitty under Xvfb, with remote control on a socket: a second OS window
// shows the display painted in the first, again after its font size changed, and loses it once
// the first window's mok /C has switched the display off.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "kitty_session.h"
#include "mok_process.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using KittyShow = terminal_test;

using std::chrono::milliseconds;

TEST_F(KittyShow, EveryWindowShowsTheDisplayAtItsOwnCellSize) {
  if (const std::string why = start({"kitty"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& kitty = program("kitty");

  // The first window paints, and later switches the display off.
  const std::string first = script_head(dir) + quoted(MOK_BINARY) + " " + paper_options + " 2>" +
                            quoted(dir.file("mok.err")) + "\necho $? >" +
                            quoted(dir.file("status")) + "\necho painted\nawait go-clear\n" +
                            quoted(MOK_BINARY) + " /C\necho $? >>" + quoted(dir.file("status")) +
                            "\necho cleared\n" + stay_open;
  // The second shows the display each time it is told, after noting its window size.
  std::string second = "unset MOK_CONSOLE MOK_TERMINAL_GRAPHICS\nexport MOK_SCREEN=" +
                       quoted(dir.file("screen.png")) + "\nawait() { while [ ! -e " +
                       quoted(dir.path()) + "/\"$1\" ]; do sleep 0.05; done; }\n";
  for (int n = 1; n <= 3; ++n) {
    const std::string step = std::to_string(n);
    second += "await show-" + step + "\n" + window_size_command(dir.file("size-" + step)) + "\n" +
              quoted(MOK_BINARY) + " --show >" + quoted(dir.file("show.out")) + " 2>>" +
              quoted(dir.file("show.err")) + "\necho $? >>" + quoted(dir.file("show.status")) +
              "\necho shown-" + step + "\n";
  }
  second += stay_open;
  write_file(dir.file("second.sh"), second);

  kitty_session term(x, dir, kitty, first);
  if (const std::string why = term.started(dir.file("status")); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(read_file(dir.file("status")).value_or(""), "0\n")
      << read_file(dir.file("mok.err")).value_or("");
  const auto display = read_display_image(dir.file("screen.png"));
  ASSERT_TRUE(display);

  // A second OS window over the first, on the screen's top-left corner as well.
  ASSERT_TRUE(term.remote({"launch", "--type=os-window", "sh", dir.file("second.sh")}))
      << tail_of(dir.file("remote.out"));
  std::optional<window_size> first_size;
  ASSERT_TRUE(wait_until(
      [&] {
        first_size = term.size_of(2);
        return first_size.has_value();
      },
      std::chrono::duration_cast<milliseconds>(render_timeout)))
      << "kitty never listed the second window: " << tail_of(dir.file("remote.out"));

  const auto show_and_compare = [&](int step, const char* what, const char* name,
                                    bool picture_expected) {
    SCOPED_TRACE(what);
    write_file(dir.file("show-" + std::to_string(step)), "");
    ASSERT_TRUE(term.shows("shown-" + std::to_string(step), 2)) << tail_of(dir.file("remote.out"));
    const auto size = read_window_size(dir.file("size-" + std::to_string(step)));
    ASSERT_TRUE(size);
    // A picture taken away shows at kitty's next redraw, which --show, not waiting for kitty's
    // answer, may come before: the check makes kitty redraw until it matches.
    const settled_screen s = picture_expected
                                 ? compare_settled(term, x, dir, *display, *size, name, 2)
                                 : compare_settled(term, x, dir, background_only(*display), *size,
                                                   name, 2, absence_looks, true);
    ASSERT_EQ(s.failure, "");
    EXPECT_GT(s.c.checked, 0);
    EXPECT_EQ(s.c.wrong, 0) << s.c.wrong << " of " << s.c.checked << " pixels differ (" << s.c.first
                            << "); cells " << size->x_pixels / size->columns << "x"
                            << size->y_pixels / size->rows << "; screenshot kept as " << s.kept
                            << "; kitty's log ends: " << tail_of(dir.file("kitty.log"));
  };

  show_and_compare(1, "a new window", "kitty-show-new-window.png", true);
  const auto before = read_window_size(dir.file("size-1"));
  ASSERT_TRUE(before);

  // Larger glyphs in the second window: its cells grow, and --show follows them.
  ASSERT_TRUE(term.remote({"set-font-size", "16"})) << tail_of(dir.file("remote.out"));
  ASSERT_TRUE(wait_until(
      [&] {
        const auto now = term.size_of(2);
        return now && now->y_pixels / now->rows != first_size->y_pixels / first_size->rows;
      },
      std::chrono::duration_cast<milliseconds>(render_timeout)))
      << "kitty kept the second window's cells";
  show_and_compare(2, "after the font size changed", "kitty-show-larger-font.png", true);
  const auto after = read_window_size(dir.file("size-2"));
  ASSERT_TRUE(after);
  EXPECT_NE(after->y_pixels / after->rows, before->y_pixels / before->rows)
      << "the font size did not change the cells";

  write_file(dir.file("go-clear"), "");
  ASSERT_TRUE(term.shows("cleared"));
  show_and_compare(3, "after mok /C in the first window", "kitty-show-after-clear.png", false);
  EXPECT_EQ(read_file(dir.file("show.status")).value_or(""), "0\n0\n0\n");
  EXPECT_EQ(read_file(dir.file("show.err")).value_or(""), "");
  EXPECT_EQ(read_file(dir.file("show.out")).value_or(""), "");
}

}  // namespace
}  // namespace mok::testing
