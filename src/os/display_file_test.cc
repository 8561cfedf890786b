#include "os/display_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"

namespace mok {
namespace {

int passwd_asked = 0;
std::string passwd_home_value;
std::string fake_passwd_home() {
  ++passwd_asked;
  return passwd_home_value;
}

// Where the display file lives for each set of variables; the password database is asked only
// when no variable names an absolute folder.
TEST(DisplayFilePath, FromTheEnvironment) {
  struct path_case {
    const char* screen;
    const char* state_home;
    const char* home;
    std::string passwd;
    std::string path;
    bool asks_passwd;
  };
  const path_case cases[] = {
      {"/x/screen.png", "/state", "/home/u", "/pw", "/x/screen.png", false},
      {"rel.png", nullptr, nullptr, "/pw", "rel.png", false},
      {"", "/state", "/home/u", "/pw", "/state/mok/screen.png", false},
      {nullptr, "state", "/home/u", "/pw", "/home/u/.local/state/mok/screen.png", false},
      {nullptr, nullptr, "/home/u", "/pw", "/home/u/.local/state/mok/screen.png", false},
      {nullptr, nullptr, "rel", "/pw", "/pw/.local/state/mok/screen.png", true},
      {nullptr, "", "", "/pw", "/pw/.local/state/mok/screen.png", true},
      {nullptr, nullptr, nullptr, "/pw", "/pw/.local/state/mok/screen.png", true},
      {nullptr, nullptr, "rel", "also/rel", "", true},
      {nullptr, nullptr, nullptr, "", "", true},
  };
  for (const path_case& c : cases) {
    passwd_asked = 0;
    passwd_home_value = c.passwd;
    display_env env;
    env.screen = c.screen;
    env.state_home = c.state_home;
    env.home = c.home;
    env.passwd_home = fake_passwd_home;
    EXPECT_EQ(display_file_path(env), c.path) << c.path;
    EXPECT_EQ(passwd_asked > 0, c.asks_passwd) << c.path;
  }
}

// Folders made on the way to one that cannot be made are removed again: here "new" is made
// before the path, climbing back out of it, runs into a regular file.
TEST(PrepareDisplayFile, FoldersMadeBeforeAFailureAreRemoved) {
  testing::temp_dir dir;
  testing::write_file(dir.file("plain"), "a regular file");
  const display_check check = prepare_display_file(dir.file("new/one/../../plain/x/screen.png"));
  EXPECT_EQ(check.state, display_state::unusable);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
  EXPECT_EQ(testing::read_file(dir.file("plain")), "a regular file");
}

// Folders made for a display file that then could not be written are removed again, innermost
// first, but for one that something else was put into meanwhile.
TEST(PrepareDisplayFile, FoldersMadeAreRemovedAgainWhenTheWriteFails) {
  testing::temp_dir dir;
  display_check check = prepare_display_file(dir.file("new/deeper/screen.png"));
  ASSERT_EQ(check.state, display_state::ready);
  EXPECT_EQ(check.folders_made,
            (std::vector<std::string>{dir.file("new"), dir.file("new/deeper")}));
  remove_folders_made(check);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new")));

  check = prepare_display_file(dir.file("new/deeper/screen.png"));
  testing::write_file(dir.file("new/someone_else's"), "");
  remove_folders_made(check);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new/deeper")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("new/someone_else's")));
}

// What lies at the path: a regular file or a link to one is read whole; nothing there is no
// display yet; anything else is refused without being opened, so a FIFO with no writer is not
// waited on.
TEST(ReadDisplayFile, WhatLiesAtThePath) {
  const testing::temp_dir dir;
  const std::string bytes = "\x89PNG\r\n\x1a\n and the rest";
  testing::write_file(dir.file("screen.png"), bytes);
  ASSERT_EQ(::symlink(dir.file("screen.png").c_str(), dir.file("link.png").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  testing::write_file(dir.file("text"), "hello");
  testing::write_file(dir.file("large"), "");
  ASSERT_EQ(::truncate(dir.file("large").c_str(), off_t{max_display_file} + 1), 0);
  using result = display_file_bytes::result;
  const std::pair<std::string, result> cases[] = {
      {dir.file("screen.png"), result::read},
      {dir.file("link.png"), result::read},
      {dir.file("text"), result::read},
      {dir.file("missing.png"), result::absent},
      {"", result::absent},
      {dir.path(), result::unreadable},
      {dir.file("fifo"), result::unreadable},
      {"/dev/null", result::unreadable},
      {dir.file("text/screen.png"), result::unreadable},
      {dir.file("large"), result::unreadable},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    const display_file_bytes r = read_display_file(path);
    EXPECT_EQ(r.what, expected) << r.reason;
    if (path == dir.file("text")) {
      EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "hello");
    } else if (expected == result::read) {
      EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), bytes);
    }
    if (expected == result::unreadable) {
      EXPECT_FALSE(r.reason.empty());
    }
  }
}

}  // namespace
}  // namespace mok
