#include "os/kept_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "mok_process.h"

namespace mok {
namespace {

const kept_files_rule rule = {"mok-", ".png", 3, 60, {".mok-picture.", 0, true}};

// Dates a file `seconds` ago.
void age(const std::string& path, long seconds) {
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
  std::filesystem::last_write_time(path, when);
}

bool there(const std::string& path) {
  return std::filesystem::exists(path);
}

TEST(KeptFiles, KeepsTheNewestAndThoseWithinTheirGrace) {
  testing::temp_dir dir;
  const std::string folder = dir.file("pictures");  // made by the first write
  for (const char* name : {"mok-a.png", "mok-b.png", "mok-c.png", "mok-d.png"}) {
    ASSERT_TRUE(keep_file(folder, name, {1, 2, 3}, rule).ok);
  }
  // Written just now: all within their grace, none goes.
  for (const char* name : {"mok-a.png", "mok-b.png", "mok-c.png", "mok-d.png"}) {
    EXPECT_TRUE(there(folder + "/" + name)) << name;
  }
  age(folder + "/mok-a.png", 400);
  age(folder + "/mok-b.png", 300);
  age(folder + "/mok-c.png", 200);
  age(folder + "/mok-d.png", 100);
  std::ofstream(folder + "/other.png") << "not ours";
  age(folder + "/other.png", 1000);
  ASSERT_TRUE(keep_file(folder, "mok-e.png", {4, 5}, rule).ok);
  // The newest three (e, d, c) stay; older ones go once out of their grace; another name stays.
  EXPECT_TRUE(there(folder + "/mok-e.png"));
  EXPECT_TRUE(there(folder + "/mok-d.png"));
  EXPECT_TRUE(there(folder + "/mok-c.png"));
  EXPECT_FALSE(there(folder + "/mok-b.png"));
  EXPECT_FALSE(there(folder + "/mok-a.png"));
  EXPECT_TRUE(there(folder + "/other.png"));

  // A file used again is dated anew, so the next prune keeps it among the newest.
  age(folder + "/mok-e.png", 500);
  ASSERT_TRUE(keep_file(folder, "mok-c.png", {1, 2, 3}, rule).ok);
  ASSERT_TRUE(keep_file(folder, "mok-e.png", {4, 5}, rule).ok);
  ASSERT_TRUE(keep_file(folder, "mok-f.png", {6}, rule).ok);
  EXPECT_TRUE(there(folder + "/mok-e.png"));
  EXPECT_TRUE(there(folder + "/mok-c.png"));
  EXPECT_FALSE(there(folder + "/mok-d.png"));
}

TEST(KeptFiles, RefusesNamesItDoesNotKeep) {
  testing::temp_dir dir;
  for (const char* name : {"other.png", "mok-.png", "mok-a.jpg", "mok-a/b.png"}) {
    EXPECT_FALSE(keep_file(dir.path(), name, {1}, rule).ok) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace mok
