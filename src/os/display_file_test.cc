#include "os/display_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mok_process.h"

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

}  // namespace
}  // namespace mok
