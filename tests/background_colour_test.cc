// The picture's background colour as the terminal's own: xterm and GNOME Terminal (VTE), which
// cannot hold a picture, and kitty, whose cell placement vim's alternate screen does not show,
// run mok under Xvfb on their own tty, then vim, whose blank cells take the terminal's default
// background; a screenshot shows that colour under vim, or the terminal's own after /C, the
// parameter error or a black background.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mok_process.h"
#include "terminal_test.h"
#include "x_terminal.h"

namespace mok::testing {
namespace {

using std::chrono::milliseconds;

// Dark enough that the machine's white text stays readable on it, as the test's row of white
// blocks must.
constexpr rgb red{0x88, 0, 0};
constexpr rgb white{255, 255, 255};
// The terminals' own background here: no colour a picture is painted with.
constexpr rgb own_background = kitty_background;

struct colour_case {
  const char* name;
  std::vector<std::string> steps;  // shell commands, "$MOK" the program
  rgb under_vim;
  const char* tmux_passthrough = nullptr;  // steps and vim inside tmux, allow-passthrough on/off
};

const colour_case cases[] = {
    {"the background colour under vim", {"\"$MOK\" /S800"}, red},
    {"/C gives the terminal its own back", {"\"$MOK\" /S800", "\"$MOK\" /C"}, own_background},
    {"so does the parameter error", {"\"$MOK\" /S800", "\"$MOK\" /Q"}, own_background},
    {"so does a black background", {"\"$MOK\" /S800", "\"$MOK\" /S000"}, own_background},
    {"--show in a new window", {"MOK_CONSOLE=/dev/null \"$MOK\" /S800", "\"$MOK\" --show"}, red},
    {"MOK_TERMINAL_GRAPHICS=picture leaves the colour alone",
     {"MOK_TERMINAL_GRAPHICS=picture \"$MOK\" /S800"},
     own_background},
    {"inside tmux through its passthrough", {"\"$MOK\" /S800"}, red, "on"},
    {"inside tmux without it: nothing", {"\"$MOK\" /S800"}, own_background, "off"},
};

// The shell script a terminal runs: the steps, then vim showing the row of blocks at the text
// row, its other cells blank, and no cursor that a block could be taken for; for a case inside
// tmux, tmux without a status line runs them.
std::string script_for(const colour_case& c, const temp_dir& dir) {
  std::string text(text_row, '\n');
  for (int i = 0; i < 80; ++i) text += "\u2588";
  write_file(dir.file("blocks.txt"), text + "\n");
  std::string script =
      "unset TMUX STY MOK_CONSOLE MOK_TERMINAL_GRAPHICS KITTY_WINDOW_ID KITTY_LISTEN_ON\n"
      "export MOK=" +
      quoted(MOK_BINARY) + " MOK_SCREEN=" + quoted(dir.file("screen.png")) + "\n";
  std::string inner;
  for (const std::string& step : c.steps) {
    inner += step + " >/dev/null 2>>" + quoted(dir.file("mok.err")) + "\n";
  }
  inner += "env >" + quoted(dir.file("env")) + "\n: >" + quoted(dir.file("done")) +
           "\nexec vim -u NONE -i NONE -N -n --cmd 'set shortmess+=F' -c " +
           quoted("let &t_ve = \"\\e[?25l\" | let &t_vs = &t_ve") + " " +
           quoted(dir.file("blocks.txt")) + "\n";
  if (c.tmux_passthrough == nullptr) return script + inner;
  write_file(dir.file("inner.sh"), tmux_client_command(dir.file("tmux.sock")) + "\n" + inner);
  write_file(dir.file("tmux.conf"), "set -g status off\nset -g allow-passthrough " +
                                        std::string(c.tmux_passthrough) + "\n");
  return script + "exec tmux -S " + quoted(dir.file("tmux.sock")) + " -f " +
         quoted(dir.file("tmux.conf")) + " new-session -x 80 -y 25 sh " +
         quoted(dir.file("inner.sh")) + "\n";
}

// What runs for one case: the terminal and, for GNOME Terminal, the session bus it needs (ended
// after the terminal, as members end in reverse).
struct terminal_run {
  std::optional<child> bus;
  std::optional<child> term;
};

// Runs each case on a stage of its own, in a terminal that `start` opens on the script, and checks
// the cells under vim.
void check_cases(const std::string& terminal, const std::vector<std::string>& programs,
                 const std::function<void(const terminal_stage&, terminal_run&)>& start) {
  for (const colour_case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_stage stage;
    std::vector<std::string> needed = programs;
    if (c.tmux_passthrough != nullptr) needed.push_back("tmux");
    if (const std::string why = stage.start(needed); !why.empty()) GTEST_SKIP() << why;
    const temp_dir& run_dir = stage.dir;
    const x_server& x = stage.x;
    write_file(run_dir.file("run.sh"), script_for(c, run_dir));
    terminal_run run;
    start(stage, run);
    ASSERT_TRUE(run.term && run.term->started());
    wait_until([&] { return read_file(run_dir.file("done")) || run.term->status(); },
               std::chrono::duration_cast<milliseconds>(start_timeout));
    if (!read_file(run_dir.file("done"))) {
      GTEST_SKIP() << terminal << " did not run its command under Xvfb " << x.display << ": "
                   << tail_of(run_dir.file("terminal.log"));
    }

    // Once vim's row of blocks shows, the terminal has drawn all that came before it.
    std::optional<screenshot> shot;
    std::optional<cell_grid> grid;
    screenshot_with_grid(x, run_dir, shot, grid, [&](const screenshot& s, const cell_grid& g) {
      return share_of(s, g, c.under_vim, false) > 0.9;
    });
    ASSERT_TRUE(shot) << tail_of(run_dir.file("import.log"));
    const std::string kept = std::string(::testing::TempDir()) + terminal + "-colour-shot.png";
    write_file(kept, read_file(run_dir.file("shot.png")).value_or(""));
    ASSERT_TRUE(grid) << "vim's row of blocks never showed whole; screenshot kept as " << kept;
    EXPECT_GT(share_of(*shot, *grid, c.under_vim, false), 0.9)
        << "share of " << hex(c.under_vim) << " under vim; red "
        << share_of(*shot, *grid, red, false) << ", own "
        << share_of(*shot, *grid, own_background, false) << "; screenshot kept as " << kept;
    EXPECT_GT(share_of(*shot, *grid, white, true), 0.95)
        << "the text stays on top; screenshot kept as " << kept;
    const std::string err = read_file(run_dir.file("mok.err")).value_or("");
    const bool parameter_error = c.steps.back().find("/Q") != std::string::npos;
    EXPECT_EQ(err.find("mok:") != std::string::npos, parameter_error) << err;
  }
}

TEST(BackgroundColour, InXterm) {
  check_cases("xterm", {"xterm", "vim"}, [](const terminal_stage& stage, terminal_run& run) {
    const temp_dir& run_dir = stage.dir;
    run.term.emplace(std::vector<std::string>{stage.program("xterm"), "-geometry", "80x25+0+0",
                                              "-bg", hex(own_background), "-fg", "#ffffff", "-fa",
                                              "DejaVu Sans Mono", "-fs", "10", "-bw", "0", "+sb",
                                              "-e", "sh", run_dir.file("run.sh")},
                     x_env(run_dir, stage.x.display), run_dir.file("terminal.log"));
  });
}

TEST(BackgroundColour, UnderVimInKittysCellPlacement) {
  check_cases("kitty", {"kitty", "vim"}, [](const terminal_stage& stage, terminal_run& run) {
    run.term.emplace(
        kitty_command(stage.program("kitty"), 10, {}, {"sh", stage.dir.file("run.sh")}),
        x_env(stage.dir, stage.x.display), stage.dir.file("terminal.log"));
  });
}

// GNOME Terminal's settings for a run: its own background and a white foreground, 80x25 cells
// and no menu bar, kept in a GSettings key file in the run's folder, read by the terminal
// server that the run's own D-Bus starts.
void write_gnome_terminal_settings(const temp_dir& dir) {
  std::filesystem::create_directories(dir.file("config/glib-2.0/settings"));
  write_file(dir.file("config/glib-2.0/settings/keyfile"),
             "[org/gnome/terminal/legacy]\n"
             "default-show-menubar=false\n"
             "[org/gnome/terminal/legacy/profiles:/:b1dcc9dd-5262-4d8d-a863-c897e6d979b9]\n"
             "use-theme-colors=false\n"
             "background-color='" +
                 hex(own_background) +
                 "'\n"
                 "foreground-color='#ffffff'\n"
                 "scrollbar-policy='never'\n"
                 "default-size-columns=80\n"
                 "default-size-rows=25\n");
}

TEST(BackgroundColour, InGnomeTerminal) {
  check_cases(
      "gnome-terminal", {"gnome-terminal", "dbus-daemon", "vim"},
      [](const terminal_stage& stage, terminal_run& run) {
        const temp_dir& run_dir = stage.dir;
        write_gnome_terminal_settings(run_dir);
        std::vector<std::string> env = x_env(run_dir, stage.x.display);
        env.push_back("GSETTINGS_BACKEND=keyfile");
        // The terminal server is started by this bus, in its process group, so it ends with it.
        const std::string address = "unix:path=" + run_dir.file("bus");
        run.bus.emplace(std::vector<std::string>{stage.program("dbus-daemon"), "--session",
                                                 "--nofork", "--nopidfile", "--address=" + address},
                        env, run_dir.file("bus.log"));
        wait_until(
            [&] { return std::filesystem::exists(run_dir.file("bus")) || run.bus->status(); },
            std::chrono::duration_cast<milliseconds>(start_timeout));
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        run.term.emplace(
            std::vector<std::string>{stage.program("gnome-terminal"), "--wait", "--geometry",
                                     "80x25+0+0", "--", "sh", run_dir.file("run.sh")},
            env, run_dir.file("terminal.log"));
      });
}

}  // namespace
}  // namespace mok::testing
