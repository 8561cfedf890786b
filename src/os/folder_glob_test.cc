/*
 * Checks name matching on plain strings, then globbing in a temporary tree that holds a hidden
 * file, a link to a folder and a FIFO. The expected paths are written relative to that tree and
 * get its path put before them, so the comparison covers both which paths are found and their
 * order.
 */
#include "os/folder_glob.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"

namespace mok {
namespace {

TEST(FolderGlob, NamesMatchAsPythonsFnmatchcase) {
  struct test_case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const test_case cases[] = {
      {"a.conf", "*.conf", true},
      {".hidden.conf", "*.conf", true},
      {"a/b", "*", true},
      {"A.conf", "a.conf", false},
      {"b.conf", "[ab].conf", true},
      {"b.conf", "[!b].conf", false},
      {"]", "[]]", true},
      {"[", "[", true},
      {"a\\b", "a\\b", true},
      {"ab", "a\\b", false},
      {"KITTY_X", "KITTY_*", true},
      {"KITTY", "KITTY_?", false},
      {"", "*", true},
      {"x", "", false},
  };
  for (const test_case& c : cases) {
    EXPECT_EQ(name_matches(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
  }
}

TEST(FolderGlob, PathsAsPathlibFindsThem) {
  const testing::temp_dir dir;
  for (const char* f : {"a.conf", "b.conf", ".hidden.conf", "c.txt"}) {
    testing::write_file(dir.file(f), "");
  }
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.file("sub/deep").c_str(), 0700), 0);
  testing::write_file(dir.file("sub/d.conf"), "");
  testing::write_file(dir.file("sub/deep/e.conf"), "");
  ASSERT_EQ(::symlink("sub", dir.file("link").c_str()), 0);
  // The last part of a pattern need only exist, whatever its type, so the FIFO is found by its
  // name. It is looked up with stat and not opened, so no writer is needed.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

  struct test_case {
    const char* pattern;
    std::vector<std::string> found;
  };
  const test_case cases[] = {
      {"*.conf", {".hidden.conf", "a.conf", "b.conf"}},
      {"[ab].conf", {"a.conf", "b.conf"}},
      {"sub/*.conf", {"sub/d.conf"}},
      // A link to a folder is followed by a wildcard, not by "**".
      {"*/d.conf", {"link/d.conf", "sub/d.conf"}},
      {"**/*.conf", {".hidden.conf", "a.conf", "b.conf", "sub/d.conf", "sub/deep/e.conf"}},
      {"a.conf", {"a.conf"}},
      {"./a.conf", {"a.conf"}},
      {"sub//../a.conf", {"sub/../a.conf"}},
      {"fifo", {"fifo"}},
      {"missing.conf", {}},
      {"a.conf/*", {}},
      {"/etc/*", {}},
      {"", {}},
      {".", {}},
      {"a**", {}},
  };
  for (const test_case& c : cases) {
    std::vector<std::string> want;
    for (const std::string& f : c.found) want.push_back(dir.file(f));
    EXPECT_EQ(glob_in_folder(dir.path(), c.pattern), want) << c.pattern;
  }
  // A folder that is not there gives an empty list, not an error.
  EXPECT_EQ(glob_in_folder(dir.file("missing"), "*"), std::vector<std::string>{});
  // Past the bound on entries looked at, what was found so far.
  EXPECT_LT(glob_in_folder(dir.path(), "**/*.conf", 3).size(), 3u);
}

}  // namespace
}  // namespace mok
