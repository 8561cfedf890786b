// The README's Quick start (the example settings file and `mok --daily` in ~/.bashrc) in xterm
// and GNOME Terminal with their default light profiles, whose text is dark: in a new window the
// text must stay readable over the picture's background colour (a contrast of 4.5:1 at least),
// and after `mok /C` the terminal's own colours must be back.  The shell draws a row of full
// blocks in the terminal's text colour on an otherwise blank screen; the screenshot gives the
// text colour (the blocks) and the background (the rows around them).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mok_process.h"
#include "terminal/text_colour.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using std::chrono::milliseconds;
using ReadableText = terminal_test;

// The colour of the row of blocks and of the blank rows around it.
struct text_colours {
  rgb text, background;
  double contrast() const {
    return contrast_ratio(
        rgb8{uint8_t(text.r), uint8_t(text.g), uint8_t(text.b)},
        rgb8{uint8_t(background.r), uint8_t(background.g), uint8_t(background.b)});
  }
};

// Finds the row of blocks whatever its colour: a band of screen lines a cell high (8 to 60
// pixels), each with a run of one colour as long as 80 blocks at least (5 pixels a cell), between
// lines whose long runs are another colour, the same just above as just below.
std::optional<text_colours> find_text_row(const screenshot& shot) {
  constexpr int row_width = 400;
  std::vector<std::optional<rgb>> line(shot.height);
  for (int y = 0; y < shot.height; ++y) {
    int best = 0;
    for (int x = 0; x < shot.width;) {
      int end = x + 1;
      while (end < shot.width && near(shot.at(end, y), shot.at(x, y), 3)) ++end;
      if (end - x > best && end - x >= row_width) {
        best = end - x;
        line[y] = shot.at(x, y);
      }
      x = end;
    }
  }
  // A glyph's edge may leave a line or two of a blend between the band and the rows around.
  const auto same = [&](int y, rgb c) {
    return y >= 0 && y < shot.height && line[y] && near(*line[y], c, 3);
  };
  for (int y = 0; y < shot.height;) {
    int end = y + 1;
    if (line[y]) {
      while (same(end, *line[y])) ++end;
      const int height = end - y;
      for (int above = y - 1; height >= 8 && height <= 60 && above >= y - 3 && above >= 0;
           --above) {
        if (!line[above] || near(*line[above], *line[y], 3)) continue;
        for (int below = end; below <= end + 2; ++below) {
          if (same(below, *line[above])) return text_colours{*line[y], *line[above]};
        }
      }
    }
    y = end;
  }
  return std::nullopt;
}

// The day the window opens on, and what the example settings file paints that day.
struct day_case {
  const char* when;
  const char* line;
};
const day_case days[] = {
    {"2026-12-23 12:00:00", "Wednesday=/S010 ..."},
    {"2026-12-25 12:00:00", "Friday=/S200 ..."},
    {"2026-12-26 12:00:00", "Default=/S001 /X1369 (Saturday)"},
};

// The folder as a home after the Quick start: the example settings file in place and mok
// --daily in ~/.bashrc, mok on PATH at the day's date; the test's own lines run before it (the
// terminal's own colours shown) and after it.
void quick_start(const temp_dir& dir, const char* when) {
  std::filesystem::create_directories(dir.file("config/mok"));
  std::filesystem::create_directories(dir.file("bin"));
  std::filesystem::copy_file(std::string(MOK_SOURCE_DIR) + "/examples/settings",
                             dir.file("config/mok/settings"));
  // A sanitizer build's runtime would complain that faketime's library is loaded before it.
  write_file(
      dir.file("bin/mok"),
      "#!/bin/sh\nASAN_OPTIONS=\"${ASAN_OPTIONS:-}:verify_asan_link_order=0\" exec faketime -f " +
          quoted(std::string("@") + when) + " " + quoted(MOK_BINARY) + " \"$@\"\n");
  std::filesystem::permissions(dir.file("bin/mok"), std::filesystem::perms::owner_all);
  const std::string blocks = "printf '\\033[2J'\n" + text_row_command() + "\n";
  const std::string await =
      "await() { while [ ! -e " + quoted(dir.path()) + "/\"$1\" ]; do sleep 0.05; done; }\n";
  write_file(dir.file("before.sh"),
             await + blocks + ": >" + quoted(dir.file("own")) + "\nawait go-daily\n");
  write_file(dir.file("after.sh"), blocks + ": >" + quoted(dir.file("daily")) +
                                       "\nawait go-clear\nmok /C 2>>" +
                                       quoted(dir.file("mok.err")) + "\n" + blocks + ": >" +
                                       quoted(dir.file("cleared")) + "\n" + stay_open);
  write_file(dir.file(".bashrc"), "PATH=$HOME/bin:$PATH\n. \"$HOME/before.sh\"\nmok --daily 2>>" +
                                      quoted(dir.file("mok.err")) + "\n. \"$HOME/after.sh\"\n");
}

// The colours of the row of blocks once the script has written `mark`.
std::optional<text_colours> colours_at(const terminal_stage& stage, const std::string& mark,
                                       std::optional<child>& term, const std::string& name) {
  const temp_dir& dir = stage.dir;
  wait_until([&] { return read_file(dir.file(mark)).has_value() || term->status(); },
             std::chrono::duration_cast<milliseconds>(start_timeout));
  if (!read_file(dir.file(mark))) {
    ADD_FAILURE() << "the shell never got to " << mark << ": " << tail_of(dir.file("terminal.log"));
    return std::nullopt;
  }
  std::optional<text_colours> found;
  const screen_wait w = wait_for_screen(stage.x, dir, [&](const screenshot& s) {
    found = find_text_row(s);
    return found.has_value();
  });
  if (w.shot) {
    const std::string kept = std::string(::testing::TempDir()) + name + "-" + mark + ".png";
    write_rgb_png(*w.shot, 0, 0, w.shot->width, w.shot->height, kept);
    if (!found) ADD_FAILURE() << "no row of blocks found; screenshot kept as " << kept;
  }
  return found;
}

// What runs for one day: the terminal and, for GNOME Terminal, the session bus it needs (ended
// after the terminal, as members end in reverse).
struct terminal_run {
  std::optional<child> bus;
  std::optional<child> term;
};

// A new window on each day, in a terminal that `start` opens running bash.
void check_quick_start(const std::string& name, const std::vector<std::string>& programs,
                       const std::function<void(const terminal_stage&, terminal_run&)>& start) {
  for (const day_case& day : days) {
    SCOPED_TRACE(day.line);
    terminal_stage stage;
    std::vector<std::string> needed = programs;
    needed.insert(needed.end(), {"bash", "faketime"});
    if (const std::string why = stage.start(needed); !why.empty()) GTEST_SKIP() << why;
    quick_start(stage.dir, day.when);
    terminal_run run;
    start(stage, run);
    ASSERT_TRUE(run.term && run.term->started());
    const auto own = colours_at(stage, "own", run.term, name);
    ASSERT_TRUE(own);
    write_file(stage.dir.file("go-daily"), "");
    const auto daily = colours_at(stage, "daily", run.term, name);
    ASSERT_TRUE(daily);
    EXPECT_FALSE(near(daily->background, own->background, 3))
        << "the picture's background colour did not come: nothing tested";
    EXPECT_GE(daily->contrast(), readable_contrast)
        << "text " << hex(daily->text) << " on " << hex(daily->background);
    write_file(stage.dir.file("go-clear"), "");
    const auto cleared = colours_at(stage, "cleared", run.term, name);
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(near(cleared->text, own->text, 3) && near(cleared->background, own->background, 3))
        << "after /C: text " << hex(cleared->text) << " on " << hex(cleared->background)
        << ", the terminal's own " << hex(own->text) << " on " << hex(own->background);
    EXPECT_EQ(read_file(stage.dir.file("mok.err")).value_or(""), "");
  }
}

// xterm's own colours: black text on white.
TEST(ReadableText, QuickStartInXtermsDefaultColours) {
  check_quick_start("xterm", {"xterm"}, [](const terminal_stage& stage, terminal_run& run) {
    run.term.emplace(std::vector<std::string>{stage.program("xterm"), "-geometry", "80x25+0+0",
                                              "-fa", "DejaVu Sans Mono", "-fs", "10", "-bw", "0",
                                              "+sb", "-e", stage.program("bash")},
                     x_env(stage.dir, stage.x.display), stage.dir.file("terminal.log"));
  });
}

// GNOME Terminal's default profile: the theme's colours, dark text on a light background.
TEST(ReadableText, QuickStartInGnomeTerminalsDefaultProfile) {
  check_quick_start(
      "gnome-terminal", {"gnome-terminal", "dbus-daemon"},
      [](const terminal_stage& stage, terminal_run& run) {
        const temp_dir& dir = stage.dir;
        std::filesystem::create_directories(dir.file("config/glib-2.0/settings"));
        write_file(dir.file("config/glib-2.0/settings/keyfile"),
                   "[org/gnome/terminal/legacy]\n"
                   "default-show-menubar=false\n"
                   "[org/gnome/terminal/legacy/profiles:/:b1dcc9dd-5262-4d8d-a863-c897e6d979b9]\n"
                   "scrollbar-policy='never'\n");
        std::vector<std::string> env = x_env(dir, stage.x.display);
        env.push_back("GSETTINGS_BACKEND=keyfile");
        // The terminal server is started by this bus, in its process group, so it ends with it.
        const std::string address = "unix:path=" + dir.file("bus");
        run.bus.emplace(std::vector<std::string>{stage.program("dbus-daemon"), "--session",
                                                 "--nofork", "--nopidfile", "--address=" + address},
                        env, dir.file("bus.log"));
        wait_until([&] { return std::filesystem::exists(dir.file("bus")) || run.bus->status(); },
                   std::chrono::duration_cast<milliseconds>(start_timeout));
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        run.term.emplace(
            std::vector<std::string>{stage.program("gnome-terminal"), "--wait", "--geometry",
                                     "80x25+0+0", "--", stage.program("bash")},
            env, dir.file("terminal.log"));
      });
}

}  // namespace
}  // namespace mok::testing
