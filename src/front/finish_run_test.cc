#include "front/finish_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "display_format/display_png.h"
#include "fake_kitty.h"
#include "pseudo_terminal.h"
#include "temp_dir.h"
#include "terminal/ways/terminal_display.h"

namespace mok {
namespace {

struct ending {
  int status = -1;
  std::string error;  // standard error
};

// A run that paints a bar of slot 2 over slot 0 and, with `off`, switches the display off
// (closegraph, as /C does), and then ends with finish_run; `start` false leaves the graphics
// system unstarted, as a run that ended before initgraph.
ending paint_and_finish(console& con, const run_end& end, int status, bool start = true,
                        bool off = false) {
  std::optional<display_check> display;
  graphics gfx(con, [&] {
    display = prepare_display_file(end.screen_path);
    return display->state == display_state::ready;
  });
  if (start) {
    int16_t driver = PC98_DRIVER;
    int16_t mode = PC98_640x400;
    gfx.registerbgidriver(pc98_driver);
    gfx.initgraph(&driver, &mode, "");
    if (gfx.started()) {
      gfx.setfillstyle(SOLID_FILL, 2);
      gfx.bar(0, 0, 79, 15);
      if (off) gfx.closegraph();
    }
  }
  ending e;
  ::testing::internal::CaptureStderr();
  e.status = finish_run(con, gfx, status, display, end);
  e.error = ::testing::internal::GetCapturedStderr();
  return e;
}

// The same on a console that is no terminal.
ending finish_without_terminal(const run_end& end, int status, bool start = true,
                               bool off = false) {
  console con(-1, stdout, locale_charset::single_byte, stderr);
  return paint_and_finish(con, end, status, start, off);
}

run_end end_at(const std::string& path) {
  run_end end;
  end.screen_path = path;
  end.terminal.choice = "none";
  end.painted_on = "2026-12-20";
  return end;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The picture is kept with its day; painting the same picture again leaves the file as it is
// (the same inode: nothing was written); a display switched off is kept off.
TEST(FinishRun, ThePictureIsKeptAndTheSameOneNotWrittenAgain) {
  const testing::temp_dir dir;
  const run_end end = end_at(dir.file("state/mok/screen.png"));
  const ending first = finish_without_terminal(end, 0);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.error, "");
  const display_reading kept = check_display_file(read_display_file(end.screen_path));
  ASSERT_EQ(kept.what, display_reading::result::picture) << kept.reason;
  EXPECT_TRUE(kept.chunks.display_on);
  EXPECT_EQ(kept.chunks.painted_on, "2026-12-20");
  plane kept_plane;
  std::string reason;
  ASSERT_TRUE(decode_display_png(kept.bytes, kept_plane, reason)) << reason;
  EXPECT_EQ(kept_plane.at(0, 0), 2);
  EXPECT_EQ(kept_plane.at(80, 16), 0);

  const ino_t before = inode_of(end.screen_path);
  EXPECT_EQ(finish_without_terminal(end, 0).status, 0);
  EXPECT_EQ(inode_of(end.screen_path), before);

  EXPECT_EQ(finish_without_terminal(end, 0, true, true).status, 0);
  const display_reading off = check_display_file(read_display_file(end.screen_path));
  ASSERT_EQ(off.what, display_reading::result::picture);
  EXPECT_FALSE(off.chunks.display_on);
  plane off_plane;
  ASSERT_TRUE(decode_display_png(off.bytes, off_plane, reason)) << reason;
  EXPECT_EQ(off_plane.at(0, 0), 2);
}

// A display file that cannot be written once the picture is painted: one line on standard error
// names it and why, a run that ended well ends with 2 and one that did not keeps its status, and
// the folders made for the file go again.
TEST(FinishRun, AFileThatCannotBeWrittenIsSaidAndEndsTheRunWithTwo) {
  const testing::temp_dir dir;
  const std::string path = dir.file("new/screen.png");
  struct failing_case {
    int status;
    int ends_with;
  };
  for (const failing_case c : {failing_case{0, 2}, failing_case{1, 1}, failing_case{2, 2}}) {
    console con(-1, stdout, locale_charset::single_byte, stderr);
    std::optional<display_check> display;
    graphics gfx(con, [&] {
      display = prepare_display_file(path);
      return display->state == display_state::ready;
    });
    int16_t driver = PC98_DRIVER;
    int16_t mode = PC98_640x400;
    gfx.registerbgidriver(pc98_driver);
    gfx.initgraph(&driver, &mode, "");
    ASSERT_TRUE(gfx.started());
    ASSERT_TRUE(std::filesystem::is_directory(dir.file("new")));
    // Something else takes the file's place after the start: a folder, which is never replaced.
    std::filesystem::create_directory(path);
    ::testing::internal::CaptureStderr();
    const int status = finish_run(con, gfx, c.status, display, end_at(path));
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.ends_with);
    EXPECT_EQ(error, "mok: cannot write the display file " + path + ": it is a folder\n");
    // The folder made for the file holds the folder put there, so it stays; it is forgotten.
    EXPECT_TRUE(display->folders_made.empty());
    std::filesystem::remove_all(dir.file("new"));
  }
}

// A run that looked at the display file but could not start the graphics system there says why,
// as the run that was to paint or as /C (status 1); one that never looked says nothing.
TEST(FinishRun, ARunThatCouldNotStartSaysWhy) {
  const testing::temp_dir dir;
  testing::write_file(dir.file("plain"), "");
  const std::string under_a_file = dir.file("plain/screen.png");
  struct unstarted_case {
    std::string path;
    int status;
    std::string error;
  };
  const unstarted_case cases[] = {
      {under_a_file, bgi_error_status,
       "mok: cannot use " + under_a_file + " as the display file: Not a directory\n"},
      {under_a_file, 1,
       "mok: cannot leave the display file " + under_a_file + " blank and off: Not a directory\n"},
      {"", bgi_error_status,
       "mok: there is no place for the display file: no home folder is known; set MOK_SCREEN\n"},
  };
  for (const unstarted_case& c : cases) {
    SCOPED_TRACE(c.path);
    const ending e = finish_without_terminal(end_at(c.path), c.status);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.error, c.error);
  }
  // Never looked at: the run ended before initgraph.
  const ending early = finish_without_terminal(end_at(under_a_file), 1, false);
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.error, "");
}

// A path of the user's is shown with its control bytes escaped, so the line cannot drive the
// terminal.
TEST(FinishRun, ThePathInTheLineIsEscaped) {
  const testing::temp_dir dir;
  testing::write_file(dir.file("plain\x1b[2J"), "");
  const std::string path = dir.file("plain\x1b[2J/screen.png");
  const ending e = finish_without_terminal(end_at(path), bgi_error_status);
  EXPECT_EQ(e.error, "mok: cannot use " + dir.file("plain\\x1b[2J/screen.png") +
                         " as the display file: Not a directory\n");
}

// The terminal ways: kitty takes the picture over its socket, and the cells only lose one an
// earlier run placed; chosen so, the picture goes in the cells; a display switched off is taken
// away over the socket; with none chosen nothing is sent to the terminal but the console's own.
TEST(FinishRun, TheTerminalIsShownThePicture) {
  const testing::temp_dir dir;
  const std::string socket = dir.file("kitty");
  struct terminal_case {
    const char* name;
    const char* choice;
    bool off;
    bool kitty_gets_picture;
    bool kitty_gets_removal;
    bool cells_get_picture;
  };
  const terminal_case cases[] = {
      {"kitty's socket", "", false, true, false, false},
      {"off, over kitty's socket", "", true, false, true, false},
      {"the cells", "cells", false, false, false, true},
      {"none", "none", false, false, false, false},
  };
  for (const terminal_case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::answering_kitty kitty(socket, "{\"ok\": true}");
    run_end end = end_at(dir.file("screen.png"));
    end.terminal.choice = c.choice;
    end.terminal.term = "xterm-kitty";
    end.terminal.kitty_window_id = "7";
    end.terminal.kitty_listen_on = "unix:" + socket;
    testing::pseudo_terminal tty(80, 25, 800, 500);
    {
      console con(tty.take_terminal(), stdout, locale_charset::single_byte, stderr);
      EXPECT_EQ(paint_and_finish(con, end, 0, true, c.off).status, 0);
    }
    const std::string terminal = tty.received();
    const std::string received =
        c.kitty_gets_picture || c.kitty_gets_removal ? kitty.received() : "";
    EXPECT_EQ(received.find("\"match_window\":\"id:7\"") != std::string::npos,
              c.kitty_gets_picture || c.kitty_gets_removal);
    EXPECT_EQ(received.find("\"data\":\"-\"") != std::string::npos, c.kitty_gets_removal);
    EXPECT_EQ(terminal.find("a=T,f=100") != std::string::npos, c.cells_get_picture);
    EXPECT_EQ(terminal.find("\x1b_G") != std::string::npos,
              c.cells_get_picture || c.kitty_gets_picture || c.kitty_gets_removal);
    std::filesystem::remove(socket);
  }
}

}  // namespace
}  // namespace mok
