// The picture in Konsole where its colour scheme's wallpaper cannot be used (here a profile
// that centres its cells in the window, wherever the window's size puts them), through the
// kitty graphics protocol's placement, which Konsole also speaks: Konsole under Xvfb runs mok on
// its own tty with its own environment (KONSOLE_VERSION, TERM=xterm-256color), and a screenshot
// shows the picture beneath the text in every cell with the default background.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mok_process.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using KonsoleTerminal = terminal_test;

using std::chrono::milliseconds;

constexpr rgb red{255, 0, 0};
constexpr rgb white{255, 255, 255};
// Konsole's background here, as kitty's in the kitty tests: no colour a picture is painted with.
constexpr rgb konsole_background = kitty_background;

// A profile of 80x25 cells without margins, scroll bar or menu, centred in the window (an 80x25
// window, so the centring moves nothing), and a colour scheme with that background, in the data
// and configuration folders of the test.
void write_profile(const temp_dir& dir) {
  std::filesystem::create_directories(dir.file("data/konsole"));
  std::filesystem::create_directories(dir.file("config"));
  write_file(dir.file("data/konsole/mok.colorscheme"),
             "[Background]\nColor=51,102,153\n[BackgroundIntense]\nColor=51,102,153\n"
             "[Foreground]\nColor=255,255,255\n[ForegroundIntense]\nColor=255,255,255\n"
             "[General]\nDescription=mok\nOpacity=1\n");
  write_file(dir.file("data/konsole/mok.profile"),
             "[Appearance]\nColorScheme=mok\nFont=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0\n"
             "[General]\nName=mok\nParent=FALLBACK/\nTerminalColumns=80\nTerminalRows=25\n"
             "TerminalMargin=0\nTerminalCenter=true\n[Scrolling]\nScrollBarPosition=2\n");
  write_file(dir.file("config/konsolerc"),
             "[Desktop Entry]\nDefaultProfile=mok.profile\n[KonsoleWindow]\n"
             "ShowMenuBarByDefault=false\n");
}

struct konsole_case {
  const char* name;
  std::vector<std::string> calls;  // mok's arguments, a run each
  rgb default_cells;
};

const konsole_case cases[] = {
    {"a red background shows beneath the text", {"/Sf00"}, red},
    {"clearing the graphics takes the picture away", {"/Sf00", "/C"}, konsole_background},
};

TEST_F(KonsoleTerminal, ShowsThePictureBeneathTheText) {
  if (const std::string why = start({"konsole", "dbus-launch"}); !why.empty()) GTEST_SKIP() << why;
  const std::string& konsole = program("konsole");
  const std::string& dbus_launch = program("dbus-launch");

  for (const konsole_case& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir run_dir;
    write_profile(run_dir);
    std::string script =
        "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS KITTY_WINDOW_ID KITTY_LISTEN_ON\n"
        "export MOK_SCREEN=" +
        quoted(run_dir.file("screen.png")) + "\n";
    for (const std::string& args : c.calls) {
      script += quoted(MOK_BINARY) + " " + args + " 2>>" + quoted(run_dir.file("mok.err")) +
                "\necho $? >>" + quoted(run_dir.file("statuses")) + "\n";
    }
    script += "env >" + quoted(run_dir.file("env")) + "\n" +
              pending_input_command(run_dir.file("typed")) + "\n" + text_row_command() + "\n: >" +
              quoted(run_dir.file("done")) + "\n" + stay_open;
    write_file(run_dir.file("run.sh"), script);

    std::vector<std::string> env = x_env(run_dir, x.display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    child term({dbus_launch, "--exit-with-session", konsole, "--separate", "--hide-menubar",
                "--hide-tabbar", "--profile", "mok", "-e", "sh", run_dir.file("run.sh")},
               env, run_dir.file("konsole.log"));
    ASSERT_TRUE(term.started());
    wait_until([&] { return read_file(run_dir.file("done")) || term.status(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    if (!read_file(run_dir.file("done"))) {
      GTEST_SKIP() << "Konsole did not run its command under Xvfb " << x.display << ": "
                   << tail_of(run_dir.file("konsole.log"));
    }
    const std::string shell_env = read_file(run_dir.file("env")).value_or("");
    EXPECT_NE(shell_env.find("KONSOLE_VERSION="), std::string::npos)
        << "the automatic choice knows Konsole by KONSOLE_VERSION";
    std::string expected_statuses;
    for (const std::string& args : c.calls) expected_statuses += args == "/C" ? "1\n" : "0\n";
    EXPECT_EQ(read_file(run_dir.file("statuses")).value_or(""), expected_statuses);
    EXPECT_EQ(read_file(run_dir.file("mok.err")).value_or(""), "");
    EXPECT_EQ(read_file(run_dir.file("typed")).value_or("(not read)"), "")
        << "bytes left in the shell's input";
    for (const auto& entry : std::filesystem::directory_iterator(run_dir.file("data/konsole"))) {
      EXPECT_EQ(entry.path().filename().string().rfind("mok-wallpaper-", 0), std::string::npos)
          << "no scheme where the wallpaper cannot lie on the cells: " << entry.path();
    }

    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    screenshot_with_grid(x, run_dir, shot, grid, [&](const screenshot& s, const cell_grid& g) {
      return share_of(s, g, c.default_cells, false) > 0.95 && share_of(s, g, white, true) > 0.95;
    });
    ASSERT_TRUE(shot) << tail_of(run_dir.file("import.log"));
    const std::string kept = std::string(::testing::TempDir()) + "konsole-shot.png";
    write_file(kept, read_file(run_dir.file("shot.png")).value_or(""));
    ASSERT_TRUE(grid) << "the row of white blocks never showed whole; screenshot kept as " << kept;
    EXPECT_GT(share_of(*shot, *grid, c.default_cells, false), 0.95)
        << "cells " << grid->cell_width << "x" << grid->cell_height << " at " << grid->left << ","
        << grid->top << "; red share " << share_of(*shot, *grid, red, false)
        << "; screenshot kept as " << kept;
    EXPECT_GT(share_of(*shot, *grid, white, true), 0.95)
        << "the text lies beneath the picture; screenshot kept as " << kept;
  }
}

}  // namespace
}  // namespace mok::testing
