#include "terminal/ways/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include "base64.h"
#include "display_format/display_png.h"
#include "fake_kitty.h"
#include "png_reader.h"
#include "pseudo_terminal.h"
#include "temp_dir.h"
#include "terminal/cell_placement.h"
#include "terminal/konsole/konsole_wallpaper.h"
#include "terminal/text_colour.h"
#include "tmux_sessions.h"

namespace mok {
namespace {

// The picture carried by a cell placement (its APC payloads) or by background messages (their
// data fields), decoded.
std::optional<testing::indexed_picture> placed_picture(const std::string& bytes) {
  std::string png;
  const std::regex apc("\x1b_G[^;\x1b]*;([^\x1b]*)\x1b\\\\");
  const std::regex dcs("\"data\":\"([^\"-]*)\"");
  for (const std::regex* r : {&apc, &dcs}) {
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), *r), end; it != end; ++it) {
      const auto part = testing::decode_base64((*it)[1].str());
      if (!part) return std::nullopt;
      png += *part;
    }
  }
  return testing::read_indexed_png(png);
}

// A painted plane: slot 2 on the rows and columns of a grid, slot 1 elsewhere.
plane grid_plane(bool on) {
  plane p;
  p.palette = default_palette;
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) p.at(x, y) = (x % 8 == 0 || y % 16 == 0) ? 2 : 1;
  }
  p.display_on = on;
  return p;
}

struct outcome {
  std::string terminal;  // what reached the terminal
  std::string socket;    // what reached kitty's socket
};

// Shows the plane on a 80x25 terminal of 10x20 cells, with a stand-in for kitty's socket that
// gives `answer` ("" for none, "no socket" for no socket at all).
outcome show(const plane& p, terminal_env env, const std::string& answer, int x_pixels = 800,
             int y_pixels = 500, const std::string& windows = testing::kitty_list_of_one(),
             terminal_reach reach = terminal_reach::every_window) {
  const testing::temp_dir dir;
  const std::string path = dir.file("kitty-7");
  std::optional<testing::answering_kitty> kitty;
  if (answer != "no socket") kitty.emplace(path, answer, windows);
  if (env.kitty_listen_on.empty()) env.kitty_listen_on = "unix:" + path;
  testing::pseudo_terminal tty(80, 25, x_pixels, y_pixels);
  {
    console con(tty.take_terminal(), stdout, locale_charset::single_byte);
    terminal_pictures pictures(console_cell(con), [&p] { return &p; });
    show_on_terminal(con, p.display_on, pictures, env, terminal_wait::for_answer, reach);
  }
  return {tty.received(), kitty ? kitty->received() : ""};
}

terminal_env kitty_env() {
  terminal_env env;
  env.term = "xterm-kitty";
  env.kitty_window_id = "7";
  return env;
}

TEST(TerminalDisplay, KittyAcceptsTheBackgroundOverItsSocket) {
  const outcome o = show(grid_plane(true), kitty_env(), "{\"ok\": true}");
  // Over the terminal only the removal of a picture an earlier run may have placed in the cells.
  EXPECT_EQ(o.terminal, kitty_delete_picture());
  EXPECT_NE(o.socket.find("\"match_window\":\"id:7\""), std::string::npos);
  EXPECT_NE(o.socket.find("\"no_response\":false"), std::string::npos);
  const auto picture = placed_picture(o.socket);
  ASSERT_TRUE(picture);
  // Scaled to the terminal's 10x20 cells, with the transparent margin.
  EXPECT_EQ(picture->width, 801);
  EXPECT_EQ(picture->height, 501);
}

TEST(TerminalDisplay, WhereKittyDoesNotTakeItThePictureGoesInTheCells) {
  for (const char* answer :
       {"{\"ok\": false, \"error\": \"Remote control is disabled\"}", "", "no socket"}) {
    SCOPED_TRACE(*answer ? answer : "no answer");
    const outcome o = show(grid_plane(true), kitty_env(), answer);
    EXPECT_EQ(o.terminal.find("kitty-cmd"), std::string::npos);
    EXPECT_NE(o.terminal.find("a=T,f=100"), std::string::npos);
    const auto picture = placed_picture(o.terminal);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 800);
    EXPECT_EQ(picture->height, 500);
    EXPECT_EQ(picture->at(0, 0), 2);
    EXPECT_EQ(picture->at(1, 1), 1);
    EXPECT_EQ(picture->at(10, 20), 2);
  }
}

// A console that only looks like rxvt-unicode's or mlterm's by its variables (here no X, no such
// terminal holding it) gets what it would get without them: nothing, and inside tmux the removal
// of a placement sent through before.
TEST(TerminalDisplay, VariablesOfRxvtUnicodeOrMltermAloneSendNothingOfTheirs) {
  terminal_env urxvt;
  urxvt.term = "rxvt-unicode-256color";
  urxvt.x_window_id = "2097162";
  terminal_env mlterm;
  mlterm.term = "mlterm";
  mlterm.mlterm = "3.9.0";
  for (const terminal_env& env : {urxvt, mlterm}) {
    SCOPED_TRACE(env.term);
    EXPECT_EQ(show(grid_plane(true), env, "no socket").terminal, "");
    EXPECT_EQ(show(grid_plane(false), env, "no socket").terminal, "");
  }
  terminal_env tmux = urxvt;
  tmux.term = "tmux-256color";
  tmux.tmux = "/tmp/no-such-tmux,1,0";
  EXPECT_EQ(show(grid_plane(false), tmux, "no socket").terminal,
            tmux_passthrough(kitty_delete_picture()));
}

// rxvt-unicode (here by MOK_TERMINAL_GRAPHICS, with no X to tell its window) gets its picture
// and no colour, which it would keep after /C: neither with a picture whose background is not
// black, nor for the display switched off.
TEST(TerminalDisplay, RxvtUnicodeGetsItsPictureAndNoColour) {
  const testing::temp_dir dir;
  terminal_env env;
  env.term = "rxvt-unicode-256color";
  env.choice = "urxvt";
  env.konsole.state_folder = dir.file("state");
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    plane p = grid_plane(on);
    p.palette[0] = rgb4{0, 0, 10};
    testing::pseudo_terminal tty(80, 25, 800, 500);
    {
      console con(tty.take_terminal(), stdout, locale_charset::single_byte);
      terminal_pictures pictures(console_cell(con), [&p] { return &p; });
      const terminal_waits waits = show_on_terminal(con, on, pictures, env);
      EXPECT_TRUE(waits.urxvt_console);
      show_background_colour(con, on, p.palette[0], env, waits.kitty_text_colour,
                             waits.urxvt_console);
    }
    const std::string sent = tty.received();
    const std::string head = "\x1b]20;", tail = ";0x0+0+0\a";
    ASSERT_EQ(sent.rfind(head, 0), 0u) << sent;
    ASSERT_EQ(sent.find(tail), sent.size() - tail.size()) << sent;
    const std::optional<std::string> file =
        testing::read_file(sent.substr(head.size(), sent.size() - head.size() - tail.size()));
    ASSERT_TRUE(file);
    const std::optional<testing::indexed_picture> picture = testing::read_indexed_png(*file);
    ASSERT_TRUE(picture);
    // At rxvt-unicode's default place, the border in the picture's background colour.
    EXPECT_EQ(picture->width, on ? 14 + 800 : 1);
    EXPECT_EQ(picture->height, on ? 2 + 500 : 1);
    if (on) {
      EXPECT_EQ(picture->palette.at(picture->at(0, 0)).alpha, 255);
    }
  }
}

TEST(TerminalDisplay, ADisplaySwitchedOffTakesThePictureAway) {
  const outcome accepted = show(grid_plane(false), kitty_env(), "{\"ok\": true}");
  EXPECT_NE(accepted.socket.find("\"data\":\"-\""), std::string::npos);
  EXPECT_EQ(accepted.terminal, kitty_delete_picture());
  const outcome refused = show(grid_plane(false), kitty_env(), "{\"ok\": false}");
  EXPECT_EQ(refused.terminal, kitty_delete_picture());
}

TEST(TerminalDisplay, WaysOverTheTerminal) {
  terminal_env background = kitty_env();
  background.choice = "background";
  const outcome b = show(grid_plane(true), background, "no socket");
  EXPECT_EQ(b.terminal.rfind("\x1bP@kitty-cmd", 0), 0u);
  EXPECT_NE(b.terminal.find("\"no_response\":true"), std::string::npos);
  EXPECT_NE(b.terminal.find("\"match\":null"), std::string::npos);
  const auto picture = placed_picture(b.terminal);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 801);

  terminal_env tmux = kitty_env();
  tmux.choice = "cells";
  tmux.tmux = "/tmp/tmux-0/default,1,0";
  const outcome t = show(grid_plane(true), tmux, "no socket");
  EXPECT_EQ(t.terminal.rfind("\x1bPtmux;\x1b\x1b", 0), 0u);
  for (std::size_t at = t.terminal.find("\x1b_G"); at != std::string::npos;
       at = t.terminal.find("\x1b_G", at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(t.terminal[at - 1], '\x1b') << "every sequence is wrapped, its ESC doubled";
  }

  // A terminal that gives no pixel size gets the plane at its own cells, black transparent.
  const plane p = grid_plane(true);
  const outcome n = show(p, kitty_env(), "no socket", 0, 0);
  EXPECT_EQ(n.terminal, kitty_place_picture(encode_terminal_picture(p, plane_cell, false)));
}

// kitty's variables are inherited by whatever is started from it: a console that kitty does not
// list as a window of its own gets what it would get without them.
TEST(TerminalDisplay, AConsoleThatIsNoWindowOfThatKittyGetsNothingOfIt) {
  terminal_env xterm = kitty_env();
  xterm.term = "xterm";
  const std::string elsewhere = testing::kitty_list_of_one(7, 1);  // some other process
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "a picture" : "the display off");
    const outcome o = show(grid_plane(on), xterm, "{\"ok\": true}", 800, 500, elsewhere);
    EXPECT_EQ(o.terminal, "") << "not even the cell placement KITTY_WINDOW_ID would choose";
    EXPECT_NE(o.socket.find("\"cmd\":\"ls\""), std::string::npos);
    EXPECT_EQ(o.socket.find("set-background-image"), std::string::npos);
  }
  // Where kitty gives no list, nothing tells: the way over the terminal as before.
  const outcome refused =
      show(grid_plane(true), xterm, "{\"ok\": false, \"error\": \"Remote control is disabled\"}",
           800, 500, "not a list");
  EXPECT_NE(refused.terminal.find("a=T,f=100"), std::string::npos);
}

// KITTY_LISTEN_ON may name an address another user took once kitty's was free.  Such a listener,
// which names this very process in its list, gets nothing, neither the request for the list nor
// a picture, and the run goes on as where there is no socket.  The same kitty run as this user
// gets both: the fixture works.
TEST(TerminalDisplay, AKittyOfAnotherUserGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the kitty as another user";
  const unsigned nobody = 65534;
  struct test_case {
    const char* name;
    unsigned uid, gid;
    bool reached;
  };
  for (const test_case& c : {test_case{"this user's", ::geteuid(), ::getegid(), true},
                             test_case{"nobody's", nobody, nobody, false}}) {
    SCOPED_TRACE(c.name);
    for (const bool on : {true, false}) {
      SCOPED_TRACE(on ? "a picture" : "the display off");
      const std::string name = "@mok-other-user-" + std::to_string(::getpid());
      testing::forked_kitty kitty(name, c.uid, c.gid, testing::kitty_list_of_one());
      ASSERT_EQ(kitty.failed(), "");
      terminal_env env = kitty_env();
      env.kitty_listen_on = "unix:" + name;
      const outcome o = show(grid_plane(on), env, "no socket");
      const testing::forked_kitty::report got = kitty.stop();
      EXPECT_EQ(got.asked_list, c.reached);
      EXPECT_EQ(got.got_background, c.reached);
      if (!c.reached) {
        EXPECT_EQ(got.bytes, 0);
        EXPECT_EQ(o.terminal, show(grid_plane(on), kitty_env(), "no socket").terminal)
            << "what the terminal gets where there is no socket";
      }
    }
  }
}

// Inside tmux the console shows only on the clients attached to its own session: kitty, in whose
// window a client of the server's other session runs, gets nothing from a pane of a session
// with no client, not even the request for its list.
TEST(TerminalDisplay, ADetachedTmuxSessionLeavesKittyAlone) {
  const testing::tmux_sessions tmux;
  if (!tmux.failed().empty()) GTEST_SKIP() << tmux.failed();
  // kitty started the tmux client in its window 7.
  const std::string windows =
      "[{\"id\": 1, \"tabs\": [{\"windows\": [{\"id\": 7, \"pid\": " + std::to_string(tmux.client) +
      "}]}]}]";
  struct test_case {
    const char* name;
    const testing::tmux_sessions::session& session;
    bool reached;
  };
  for (const test_case& c : {test_case{"a pane of the attached session", tmux.shown, true},
                             test_case{"a pane of the detached session", tmux.detached, false}}) {
    SCOPED_TRACE(c.name);
    terminal_env env = kitty_env();
    env.tmux = c.session.tmux;
    env.tmux_pane = c.session.pane;
    const outcome o = show(grid_plane(true), env, "{\"ok\": true}", 800, 500, windows);
    EXPECT_EQ(o.socket.find("set-background-image") != std::string::npos, c.reached);
    if (!c.reached) {
      EXPECT_EQ(o.socket, "");
    }
  }
}

// One plane for every window: a painting run reaches every OS window of that kitty, each at its
// own window's id; --show only its own.
TEST(TerminalDisplay, EveryOSWindowOfThatKittyOrOnlyTheConsoles) {
  const std::string own = testing::kitty_list_of_one(7);
  // A second OS window, listed first, with window 12 in it.
  const std::string two =
      "[{\"id\": 2, \"tabs\": [{\"windows\": [{\"id\": 12, \"pid\": 1}]}]}, " + own.substr(1);
  struct test_case {
    const char* name;
    bool on;
    terminal_reach reach;
    bool reaches_12;
  };
  for (const test_case& c : {test_case{"painted", true, terminal_reach::every_window, true},
                             test_case{"/C", false, terminal_reach::every_window, true},
                             test_case{"--show", true, terminal_reach::own_window, false}}) {
    SCOPED_TRACE(c.name);
    const outcome o = show(grid_plane(c.on), kitty_env(), "{\"ok\": true}", 800, 500, two, c.reach);
    EXPECT_NE(o.socket.find("\"match\":\"id:7\""), std::string::npos);
    EXPECT_EQ(o.socket.find("\"match\":\"id:12\"") != std::string::npos, c.reaches_12);
    // kitty answers the last OS window's messages only, once it has acted on all before them.
    const std::string answered = "\"no_response\":false";
    const std::size_t last = o.socket.rfind("\x1bP@kitty-cmd");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(o.socket.find(answered, last), std::string::npos);
    for (std::size_t at = o.socket.find("id:12"); at != std::string::npos;
         at = o.socket.find("id:12", at + 1)) {
      const std::size_t message = o.socket.rfind("\x1bP@kitty-cmd", at);
      const std::size_t asks = o.socket.rfind("\"no_response\":", at);
      EXPECT_GT(asks, message);
      const std::string unanswered = "\"no_response\":true";
      EXPECT_EQ(o.socket.compare(asks, unanswered.size(), unanswered), 0) << "no answer asked";
    }
  }
}

// --show reaches only the console's own OS window, and where kitty (here this test, which holds
// the master side of the console's terminal) holds the console's terminal, the window
// KITTY_WINDOW_ID names is it, without kitty's list.  Where that cannot be told, the list is asked;
// inside tmux with no client attached to the console's session, not even that.
TEST(TerminalDisplay, TheConsolesOwnWindowWithoutKittysList) {
  struct test_case {
    const char* name;
    terminal_reach reach;
    std::string tmux;
    bool listed, reached;
  };
  const test_case cases[] = {
      {"--show", terminal_reach::own_window, "", false, true},
      {"a painting run, which reaches every window", terminal_reach::every_window, "", true, true},
      {"inside tmux, whose pane the console is, with no client", terminal_reach::own_window,
       "/nonexistent/tmux," + std::to_string(::getpid()) + ",0", false, false},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_env env = kitty_env();
    env.tmux = c.tmux;
    // The display off: where the picture would lie in the OS window is not asked.
    const outcome o = show(grid_plane(false), env, "{\"ok\": true}", 800, 500,
                           testing::kitty_list_of_one(), c.reach);
    EXPECT_EQ(o.socket.find("\"cmd\":\"ls\"") != std::string::npos, c.listed);
    EXPECT_EQ(o.socket.find("\"match\":\"id:7\"") != std::string::npos, c.reached);
    EXPECT_EQ(o.socket.find("\"data\":\"-\"") != std::string::npos, c.reached);
  }
}

// Inside tmux, a placement sent through it earlier (MOK_TERMINAL_GRAPHICS=cells) stays, since
// tmux redraws it: the display switched off takes it away in the automatic way too.
TEST(TerminalDisplay, InsideTmuxTheDisplayOffTakesAwayAPlacementSentThrough) {
  terminal_env tmux = kitty_env();
  tmux.tmux = "/tmp/tmux-0/default,1,0";
  const std::string removal = tmux_passthrough(kitty_delete_picture());
  const outcome off = show(grid_plane(false), tmux, "no socket");
  EXPECT_EQ(off.terminal, removal);
  const outcome on = show(grid_plane(true), tmux, "no socket");
  EXPECT_EQ(on.terminal, "") << "a picture goes through only when asked for";
}

// Black is the terminal's own background: a plane black all over, as a run with no settings
// leaves it, takes away whatever an earlier run showed, as a display switched off does.
TEST(TerminalDisplay, APictureBlackAllOverIsTakenAway) {
  plane black = grid_plane(true);
  black.pixels.fill(0);
  const outcome accepted = show(black, kitty_env(), "{\"ok\": true}");
  EXPECT_NE(accepted.socket.find("\"data\":\"-\""), std::string::npos);
  EXPECT_EQ(accepted.socket.find("\"data\":\"iVBOR"), std::string::npos) << "no picture sent";
  EXPECT_EQ(accepted.terminal, kitty_delete_picture());
  const outcome cells = show(black, kitty_env(), "no socket");
  EXPECT_EQ(cells.terminal, kitty_delete_picture());
}

// A process named and started as kitty, for what mok reads of kitty's /proc: a shell whose
// command line kitty would read as a configuration file that is not there (-c) and `overrides`
// (each after -o), with a child of its own, as kitty's window's shell is.  Both stopped at the
// end.
class kitty_like_process {
 public:
  explicit kitty_like_process(const std::vector<std::string>& overrides) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> args = {"kitty", "-c", "sleep 60 & echo $!; wait"};
    for (const std::string& o : overrides) args.insert(args.end(), {"-o", o});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char home[] = "HOME=/nonexistent";
    char* envp[] = {home, nullptr};
    kitty_ = ::fork();
    if (kitty_ == 0) {
      ::dup2(out[1], 1);
      ::execve("/bin/sh", argv.data(), envp);
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    child_ = std::atoll(line.c_str());
  }
  ~kitty_like_process() {
    for (const pid_t p : {static_cast<pid_t>(child_), kitty_}) {
      if (p > 0) ::kill(p, SIGKILL);
    }
    if (kitty_ > 0) ::waitpid(kitty_, nullptr, 0);
  }
  kitty_like_process(const kitty_like_process&) = delete;
  kitty_like_process& operator=(const kitty_like_process&) = delete;

  // The window's process, whose parent kitty is.
  long long child() const { return child_; }

 private:
  pid_t kitty_ = -1;
  long long child_ = -1;
};

// kitty's text colour goes over its socket, with the picture, to every window the picture goes
// to: the foreground of kitty's configuration, as its command line and files give it and not
// asked of kitty, where it is readable on the picture's background colour, else the machine's
// white or black; the configuration's again where kitty's own background shows.  The console
// then gets the background colour alone.
TEST(TerminalDisplay, KittysTextColourOverItsSocket) {
  const rgb4 dark_blue{0, 0, 8}, light{15, 15, 14}, black{};
  const std::vector<std::string> grey;  // kitty's default
  struct test_case {
    const char* name;
    bool display_on;
    rgb4 background;
    std::vector<std::string> overrides;  // kitty's -o
    terminal_reach reach;
    std::string socket;    // the text colour's part of the message, "" for none
    std::string terminal;  // what the console gets after the picture
  };
  const std::string all = "\"match_window\":null,\"all\":true";
  const std::string own = "\"match_window\":\"id:7\",\"all\":false";
  const test_case cases[] = {
      {"the user's own, readable", true, dark_blue, grey, terminal_reach::every_window,
       "\"foreground\":14540253}," + all, set_default_background(dark_blue)},
      {"the user's own, unreadable", true, light, grey, terminal_reach::every_window,
       "\"foreground\":0}," + all, set_default_background(light)},
      {"the user's own dark grey, readable",
       true,
       light,
       {"foreground=#222222"},
       terminal_reach::every_window,
       "\"foreground\":2236962}," + all,
       set_default_background(light)},
      {"the user's not known",
       true,
       dark_blue,
       {"foreground=white"},
       terminal_reach::every_window,
       "\"foreground\":16777215}," + all,
       set_default_background(dark_blue)},
      {"a black background: the user's again",
       true,
       black,
       {"foreground=#222222"},
       terminal_reach::every_window,
       "\"foreground\":2236962}," + all,
       reset_default_background()},
      {"the display off: the user's again", false, dark_blue, grey, terminal_reach::every_window,
       "\"foreground\":14540253}," + all, reset_default_background()},
      {"the display off, the user's not known",
       false,
       dark_blue,
       {"foreground=white"},
       terminal_reach::every_window,
       "",
       reset_default_background() + reset_default_foreground()},
      {"--show: the console's own window", true, light, grey, terminal_reach::own_window,
       "\"foreground\":0}," + own, set_default_background(light)},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    const kitty_like_process kitty_process(c.overrides);
    ASSERT_GT(kitty_process.child(), 0);
    const testing::temp_dir dir;
    const std::string path = dir.file("kitty-7");
    testing::answering_kitty kitty(path, "{\"ok\": true}",
                                   testing::kitty_list_of_one(7, -1, kitty_process.child()));
    terminal_env env = kitty_env();
    env.kitty_listen_on = "unix:" + path;
    plane p = grid_plane(c.display_on);
    p.palette[0] = c.background;
    testing::pseudo_terminal tty(80, 25, 800, 500);
    {
      console con(tty.take_terminal(), stdout, locale_charset::single_byte);
      terminal_pictures pictures(console_cell(con), [&p] { return &p; });
      const terminal_waits waits =
          show_on_terminal(con, p.display_on, pictures, env, terminal_wait::for_answer, c.reach);
      EXPECT_EQ(waits.kitty_text_colour, !c.socket.empty());
      show_background_colour(con, p.display_on, c.background, env, waits.kitty_text_colour);
    }
    const std::string socket = kitty.received();
    EXPECT_EQ(socket.find("\"cmd\":\"get-colors\""), std::string::npos) << "kitty is not asked";
    const std::size_t set = socket.find("\"cmd\":\"set-colors\"");
    if (c.socket.empty()) {
      EXPECT_EQ(set, std::string::npos);
    } else {
      ASSERT_NE(set, std::string::npos);
      EXPECT_NE(socket.find(c.socket, set), std::string::npos) << socket.substr(set, 200);
      // Before the picture, without an answer of its own.
      EXPECT_LT(set, socket.find("set-background-image"));
    }
    EXPECT_EQ(tty.received(), kitty_delete_picture() + c.terminal);
  }
}

// A kitty that takes no picture leaves the text colour to the console.
TEST(TerminalDisplay, AKittyThatRefusesLeavesTheTextColourToTheConsole) {
  const rgb4 dark_blue{0, 0, 8};
  plane p = grid_plane(true);
  p.palette[0] = dark_blue;
  const testing::temp_dir dir;
  const std::string path = dir.file("kitty-7");
  testing::answering_kitty kitty(path, "{\"ok\": false}");
  terminal_env env = kitty_env();
  env.kitty_listen_on = "unix:" + path;
  testing::pseudo_terminal tty(80, 25, 800, 500);
  {
    console con(tty.take_terminal(), stdout, locale_charset::single_byte);
    terminal_pictures pictures(console_cell(con), [&p] { return &p; });
    const terminal_waits waits = show_on_terminal(con, true, pictures, env);
    EXPECT_FALSE(waits.kitty_text_colour);
    show_background_colour(con, true, dark_blue, env, waits.kitty_text_colour);
  }
  EXPECT_NE(tty.received().find(set_default_foreground({255, 255, 255})), std::string::npos);
}

TEST(TerminalDisplay, TheBackgroundColourOrTheTerminalsOwn) {
  terminal_env xterm;
  xterm.term = "xterm-256color";
  terminal_env tmux = xterm;
  tmux.tmux = "/tmp/tmux-0/default,1,0";
  const rgb4 blue{0, 0, 15}, light{15, 15, 14}, black{};
  struct test_case {
    const char* name;
    bool display_on;
    rgb4 background;
    terminal_env env;
    std::string sent;
  };
  const test_case cases[] = {
      {"a dark background, white text", true, blue, xterm,
       "\x1b]11;rgb:00/00/ff\x1b\\\x1b]10;rgb:ff/ff/ff\x1b\\"},
      {"a light background, black text", true, light, xterm,
       "\x1b]11;rgb:ff/ff/ee\x1b\\\x1b]10;rgb:00/00/00\x1b\\"},
      {"a black one", true, black, xterm, "\x1b]111\x1b\\\x1b]110\x1b\\"},
      {"the display off", false, blue, xterm, "\x1b]111\x1b\\\x1b]110\x1b\\"},
      {"inside tmux", true, blue, tmux,
       "\x1bPtmux;\x1b\x1b]11;rgb:00/00/ff\x1b\x1b\\\x1b\\"
       "\x1bPtmux;\x1b\x1b]10;rgb:ff/ff/ff\x1b\x1b\\\x1b\\"},
      {"inside tmux, off", false, blue, tmux,
       "\x1bPtmux;\x1b\x1b]111\x1b\x1b\\\x1b\\\x1bPtmux;\x1b\x1b]110\x1b\x1b\\\x1b\\"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::pseudo_terminal tty(80, 25, 0, 0);
    {
      console con(tty.take_terminal(), stdout, locale_charset::single_byte);
      show_background_colour(con, c.display_on, c.background, c.env);
    }
    EXPECT_EQ(tty.received(), c.sent);
  }
}

// The test process named as Konsole for a while: it holds the master side of the test's
// terminals, as Konsole holds its tabs'.
class named_as_konsole {
 public:
  explicit named_as_konsole(const char* name = "konsole") {
    ::prctl(PR_GET_NAME, old_);
    ::prctl(PR_SET_NAME, name);
  }
  ~named_as_konsole() { ::prctl(PR_SET_NAME, old_); }

 private:
  char old_[17] = {};
};

// In Konsole the wallpaper of a scheme written for it, past the default profile's margin and
// strip; where no scheme can be had, the cell placement outside tmux and nothing inside.
TEST(TerminalDisplay, KonsoleGetsItsSchemesWallpaperElseTheCells) {
  const testing::tmux_sessions tmux_server;
  if (!tmux_server.failed().empty()) GTEST_SKIP() << tmux_server.failed();
  const named_as_konsole konsole_process;
  const testing::temp_dir dir;
  std::filesystem::create_directories(dir.file("system/konsole"));
  testing::write_file(dir.file("system/konsole/Breeze.colorscheme"), "[Background]\nColor=1,2,3\n");
  terminal_env konsole;
  konsole.term = "xterm-256color";
  konsole.konsole_version = "221203";
  konsole.konsole.data_home = dir.file("data");
  konsole.konsole.data_dirs = {dir.file("system")};
  konsole.konsole.state_folder = dir.file("state/mok");
  // A pane of the session whose client runs on a terminal of Konsole's.
  terminal_env tmux = konsole;
  tmux.tmux = tmux_server.shown.tmux;
  tmux.tmux_pane = tmux_server.shown.pane;
  terminal_env no_scheme = konsole;
  no_scheme.konsole.data_dirs.clear();
  terminal_env no_scheme_in_tmux = no_scheme;
  no_scheme_in_tmux.tmux = tmux.tmux;
  no_scheme_in_tmux.tmux_pane = tmux.tmux_pane;

  const plane on = grid_plane(true);
  const std::string wallpaper = kitty_delete_picture() + "\x1b]50;ColorScheme=";
  struct test_case {
    const char* name;
    const terminal_env& env;
    bool display_on;
    std::string starts;  // what the terminal is sent begins with this
  };
  const test_case cases[] = {
      {"a picture", konsole, true, wallpaper + "mok-wallpaper-"},
      {"a display switched off", konsole, false, wallpaper + "Breeze\a"},
      {"inside tmux", tmux, true,
       tmux_passthrough(kitty_delete_picture()) +
           "\x1bPtmux;\x1b\x1b]50;ColorScheme=mok-wallpaper-"},
      {"no scheme to copy", no_scheme, true,
       "\x1b"
       "7\x1b[H" +
           kitty_delete_picture() + "\x1b_Ga=T"},
      {"no scheme to copy, switched off", no_scheme, false, kitty_delete_picture()},
      {"no scheme to copy, inside tmux", no_scheme_in_tmux, true, ""},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    plane p = on;
    p.display_on = c.display_on;
    const std::string sent = show(p, c.env, "no socket").terminal;
    EXPECT_EQ(sent.substr(0, c.starts.size()), c.starts);
    if (c.starts.empty()) {
      EXPECT_EQ(sent, "");
    }
  }

  // The picture at the terminal's 10x20 cells after Konsole's 4 pixels of margin and strip at
  // the left and its 1 pixel at the top, transparent there.
  const std::string sent = show(on, konsole, "no socket").terminal;
  const std::size_t at = sent.find("mok-wallpaper-");
  ASSERT_NE(at, std::string::npos);
  const std::string name = sent.substr(at, sent.find('\a', at) - at);
  const std::optional<std::string> png =
      testing::read_file(konsole_picture_path(konsole.konsole, name));
  ASSERT_TRUE(png);
  const auto picture = testing::read_indexed_png(*png);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 4 + 800);
  EXPECT_EQ(picture->height, 1 + 500);
  EXPECT_EQ(picture->palette.at(picture->at(3, 1)).alpha, 0);
  EXPECT_EQ(picture->palette.at(picture->at(4, 0)).alpha, 0);
  EXPECT_EQ(picture->at(4, 1), 2);
  EXPECT_EQ(picture->at(5, 2), 1);
}

// KONSOLE_VERSION is inherited: where no Konsole process holds the console's terminal (an xterm
// started from a Konsole shell, a pane of a tmux session whose client runs elsewhere), and where
// TERM says dumb or linux, nothing of Konsole's is sent and no file is written.
TEST(TerminalDisplay, KonsolesVariableAloneCountsForNothing) {
  const testing::tmux_sessions tmux_server;
  if (!tmux_server.failed().empty()) GTEST_SKIP() << tmux_server.failed();
  const testing::temp_dir dir;
  std::filesystem::create_directories(dir.file("system/konsole"));
  testing::write_file(dir.file("system/konsole/Breeze.colorscheme"), "[Background]\nColor=1,2,3\n");
  terminal_env konsole;
  konsole.term = "xterm-256color";
  konsole.konsole_version = "221203";
  konsole.konsole.data_home = dir.file("data");
  konsole.konsole.data_dirs = {dir.file("system")};
  konsole.konsole.state_folder = dir.file("state/mok");
  terminal_env detached = konsole;
  detached.tmux = tmux_server.detached.tmux;
  detached.tmux_pane = tmux_server.detached.pane;
  terminal_env dumb = konsole;
  dumb.term = "dumb";
  terminal_env linux_console = konsole;
  linux_console.term = "linux";
  const struct {
    const char* name;
    const terminal_env& env;
    const char* process;  // the test process's name: the holder of the terminals' masters
  } cases[] = {
      {"an xterm started from Konsole", konsole, "xterm"},
      {"tmux, no client in Konsole", detached, "konsole"},
      {"TERM=dumb", dumb, "konsole"},
      {"TERM=linux", linux_console, "konsole"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const named_as_konsole holder(c.process);
    for (const bool on : {true, false}) {
      // Inside tmux /C takes away a placement sent through tmux, as it does for any terminal.
      const std::string sent = show(grid_plane(on), c.env, "no socket").terminal;
      EXPECT_EQ(sent, c.env.tmux.empty() || on ? "" : tmux_passthrough(kitty_delete_picture()));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/konsole")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("state/mok")));
  }
  // The same terminal held by Konsole gets its wallpaper.
  const named_as_konsole holder;
  EXPECT_NE(show(grid_plane(true), konsole, "no socket").terminal.find("]50;ColorScheme="),
            std::string::npos);
}

TEST(TerminalPictures, EachPictureMadeOnce) {
  const plane p = grid_plane(true);
  int decoded = 0;
  const auto plane_of = [&]() -> const plane* {
    ++decoded;
    return &p;
  };
  {
    // No cell size given: copies at the plane's own 8x16, never the display file, whose black
    // is opaque.
    terminal_pictures pictures(std::nullopt, plane_of);
    EXPECT_TRUE(pictures.visible());
    EXPECT_EQ(pictures.picture(false), encode_terminal_picture(p, plane_cell, false));
    EXPECT_EQ(pictures.picture(true), encode_terminal_picture(p, plane_cell, true));
    pictures.picture(true);
    EXPECT_EQ(decoded, 3) << "looked at for visible and each copy, and each made once";
  }
  {
    terminal_pictures pictures(cell_size{10, 20}, plane_of);
    decoded = 0;
    EXPECT_EQ(pictures.picture(false), encode_terminal_picture(p, cell_size{10, 20}, false));
    EXPECT_EQ(decoded, 1);
    EXPECT_FALSE(pictures.failed());
  }
  {
    terminal_pictures pictures(cell_size{10, 20},
                               [] { return static_cast<const plane*>(nullptr); });
    EXPECT_TRUE(pictures.picture(false).empty());
    EXPECT_TRUE(pictures.failed());
  }
}

}  // namespace
}  // namespace mok
