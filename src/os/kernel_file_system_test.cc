/*
 * Looks up real paths on the running machine, existing and missing ones, and compares the names
 * given.
 */
#include "os/kernel_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace mok {
namespace {

// Gives nullptr a text of its own, so that EXPECT_EQ compares contents instead of pointers and a
// missing name can be compared too.
std::string named(const char* name) {
  return name != nullptr ? name : "(none)";
}

TEST(KernelFileSystem, FoldersAndThoseAboveFoldersNotMadeYet) {
  const struct {
    std::string folder;
    const char* expected;
  } cases[] = {
      {"/proc", "proc"},
      {"/proc/self/fd", "proc"},
      {"/proc/not/made/yet", "proc"},
      {"/sys/kernel", "sysfs"},
      {"/sys/not/made", "sysfs"},
      {std::filesystem::temp_directory_path().string(), nullptr},
      {std::filesystem::temp_directory_path().string() + "/not/made", nullptr},
      {"relative/not/made", nullptr},
  };
  for (const auto& c : cases) {
    // Without sysfs mounted, the climb from a /sys path would end on some other file system.
    if (c.folder.rfind("/sys", 0) == 0 && !std::filesystem::exists("/sys/kernel")) continue;
    EXPECT_EQ(named(kernel_file_system(c.folder)), named(c.expected)) << c.folder;
  }
}

}  // namespace
}  // namespace mok
