/*
 * Writes bytes to a file in a temporary directory, reads them back through open and repeated gets,
 * and compares the parts with those expected. The parts helper makes that round trip; the test of
 * failed opens drives the reader directly. No test calls convert_utf8, so bytes arrive
 * unconverted.
 */
#include "platform/dos_text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mok_process.h"

namespace mok {
namespace {

using testing::temp_dir;
using testing::write_file;

// Every part that gets() hands out.  The buffer is filled with '#' first, so the terminator is
// the last byte that is not '#' and a NUL inside a line shows.
std::vector<std::string> parts(const std::string& bytes, int size = 256) {
  temp_dir dir;
  write_file(dir.file("t.txt"), bytes);
  dos_text_file f;
  EXPECT_TRUE(f.open(dir.file("t.txt").c_str()));
  std::vector<std::string> out;
  std::string buffer(size, '#');
  while (f.gets(buffer.data(), size)) {
    out.push_back(buffer.substr(0, buffer.find_last_not_of('#')));
    // A shorter part would otherwise leave an earlier, longer one's bytes behind its terminator,
    // and the search would find those.
    buffer.assign(size, '#');
  }
  // The end must stick: after a 0x1A the file still holds bytes that another read could return.
  EXPECT_FALSE(f.gets(buffer.data(), size)) << "gets after the end";
  return out;
}

TEST(DosTextFile, Lines) {
  struct file_case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // 301 bytes against 255 a part: the first takes the a's, the second the b's and line feed.
  const std::string long_line = std::string(255, 'a') + std::string(45, 'b') + "\n";
  const file_case cases[] = {
      {"", {}},
      {"one\ntwo\n", {"one\n", "two\n"}},
      {"one\r\ntwo", {"one\n", "two"}},
      {"o\rn\r\re\r\n\r\n", {"one\n", "\n"}},
      {"\r\r\r", {}},
      {"one\x1a\ntwo\n", {"one"}},
      {"one\ntw\x1ao\n", {"one\n", "tw"}},
      {"\x1a"
       "one\n",
       {}},
      {long_line, {std::string(255, 'a'), std::string(45, 'b') + "\n"}},
      {std::string(255, 'c') + "\n", {std::string(255, 'c'), "\n"}},
      {std::string(254, 'c') + "\n", {std::string(254, 'c') + "\n"}},
      {std::string("a\0b\nc\n", 6), {std::string("a\0b\n", 4), "c\n"}},
      {std::string("\0\0\n", 3), {std::string("\0\0\n", 3)}},
  };
  for (const file_case& c : cases) EXPECT_EQ(parts(c.bytes), c.lines) << c.bytes;
}

TEST(DosTextFile, SmallBuffers) {
  EXPECT_EQ(parts("abcde\n", 3), (std::vector<std::string>{"ab", "cd", "e\n"}));
  // Size 2 leaves room for one byte; dropped CRs use none of it.
  EXPECT_EQ(parts("a\r\r\rb\n", 2), (std::vector<std::string>{"a", "b", "\n"}));
}

TEST(DosTextFile, WhatCannotBeOpened) {
  temp_dir dir;
  dos_text_file f;
  EXPECT_FALSE(f.open(dir.file("missing").c_str()));
  EXPECT_FALSE(f.open(dir.path().c_str()));
  EXPECT_FALSE(f.open(""));
  EXPECT_FALSE(f.open(nullptr));
  // A failed open leaves no file, which gets must report as false.
  char buffer[8];
  EXPECT_FALSE(f.gets(buffer, sizeof buffer));
}

}  // namespace
}  // namespace mok
