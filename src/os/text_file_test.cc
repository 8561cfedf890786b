#include "os/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"

namespace mok {
namespace {

TEST(TextFile, OnlyARegularFileIsRead) {
  const testing::temp_dir dir;
  testing::write_file(dir.file("settings"), std::string("Default=/S00f\r\n\0x", 18));
  ASSERT_EQ(::symlink(dir.file("settings").c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // One byte past the limit, without writing it: a file with a hole.
  const int big = ::open(dir.file("big").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, static_cast<off_t>(max_text_file) + 1), 0);
  ::close(big);

  EXPECT_EQ(read_regular_file(dir.file("settings").c_str()),
            std::string("Default=/S00f\r\n\0x", 18));
  EXPECT_EQ(read_regular_file(dir.file("link").c_str()), std::string("Default=/S00f\r\n\0x", 18));
  // What is refused, and the reason a message gives for it.
  const std::pair<std::string, std::string> refused[] = {
      {dir.file("missing"), "No such file or directory"},
      {dir.path(), "it is a folder"},
      {dir.file("fifo"), "it is a FIFO"},
      {"/dev/zero", "it is a character device"},
      {"/dev/null", "it is a character device"},
      {dir.file("big"), "it is larger than 64 MB"},
      {dir.file("settings/x"), "Not a directory"},
      {"", "No such file or directory"},
  };
  for (const auto& [path, reason] : refused) {
    std::string why;
    EXPECT_FALSE(read_regular_file(path.c_str(), &why)) << path;
    EXPECT_EQ(why, reason) << path;
    EXPECT_FALSE(read_regular_file(path.c_str())) << path;
  }
  EXPECT_FALSE(read_regular_file(nullptr));

  // A bound of the caller's own: the file at the bound is read, one byte more is refused,
  // also where the size says nothing (a /proc file).
  std::string why;
  EXPECT_EQ(read_regular_file(dir.file("settings").c_str(), 18),
            std::string("Default=/S00f\r\n\0x", 18));
  EXPECT_FALSE(read_regular_file(dir.file("settings").c_str(), 17, &why));
  EXPECT_EQ(why, "it is larger than 17 bytes");
  EXPECT_FALSE(read_regular_file("/proc/self/maps", 16, &why));
  EXPECT_EQ(why, "it is larger than 16 bytes");
  EXPECT_TRUE(read_regular_file("/proc/self/cmdline", 1 << 20));
  EXPECT_FALSE(read_regular_file(dir.file("fifo").c_str(), 1024, &why));
  EXPECT_EQ(why, "it is a FIFO");
  EXPECT_FALSE(read_regular_file("/dev/tty", 1024, &why));
  EXPECT_EQ(why, "it is a character device");

  EXPECT_TRUE(file_exists(dir.file("fifo").c_str()));
  EXPECT_TRUE(file_exists(dir.path().c_str()));
  EXPECT_FALSE(file_exists(dir.file("missing").c_str()));
  EXPECT_FALSE(file_exists(dir.file("settings/x").c_str()));
}

}  // namespace
}  // namespace mok
