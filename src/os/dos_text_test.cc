#include "os/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sjis_text.h"

namespace mok {
namespace {

// Every part that gets() hands out.  The buffer is filled with '#' first, so the terminator is
// the last byte that is not '#' and a NUL inside a line shows.  convert asks for UTF-8 text to
// be read as Shift_JIS.
std::vector<std::string> parts(const std::string& bytes, int size = 256, bool convert = false) {
  dos_text f(bytes);
  if (convert) f.convert_utf8();
  std::vector<std::string> out;
  std::string buffer(size, '#');
  while (f.gets(buffer.data(), size)) {
    out.push_back(buffer.substr(0, buffer.find_last_not_of('#')));
    buffer.assign(size, '#');
  }
  EXPECT_FALSE(f.gets(buffer.data(), size)) << "gets after the end";
  return out;
}

TEST(DosText, Lines) {
  struct file_case {
    std::string bytes;
    std::vector<std::string> lines;
  };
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

TEST(DosText, SmallBuffers) {
  EXPECT_EQ(parts("abcde\n", 3), (std::vector<std::string>{"ab", "cd", "e\n"}));
  EXPECT_EQ(parts("a\r\r\rb\n", 2), (std::vector<std::string>{"a", "b", "\n"}));
}

TEST(DosText, Utf8ReadAsShiftJis) {
  using lines = std::vector<std::string>;
  const std::string kanji = "漢";  // three bytes of UTF-8, two of Shift_JIS
  std::string kanji_400;
  for (int i = 0; i < 400; ++i) kanji_400 += kanji;
  const std::string sjis_400 = sjis(kanji_400);
  struct convert_case {
    const char* what;
    std::string bytes;
    lines expected;
  };
  const convert_case cases[] = {
      {"UTF-8", "a=日本\r\nb\n", {"a=" + sjis("日本") + "\n", "b\n"}},
      {"the mark goes",
       "\xef\xbb\xbf"
       "Default=/S00f\n",
       {"Default=/S00f\n"}},
      {"a mark elsewhere is a character", "x\xef\xbb\xbf\n", {"x\x81\xac\n"}},
      {"0x1A still ends the text", "日\x1a\xff\n", {sjis("日")}},
      {"Shift_JIS stays", sjis("日本") + "\n", {sjis("日本") + "\n"}},
      {"ASCII stays", "Default=/S00f\n", {"Default=/S00f\n"}},
      // 1200 bytes of UTF-8: 800 bytes of Shift_JIS in parts of 255.
      {"a long line",
       kanji_400 + "\n",
       {sjis_400.substr(0, 255), sjis_400.substr(255, 255), sjis_400.substr(510, 255),
        sjis_400.substr(765) + "\n"}},
  };
  for (const convert_case& c : cases) EXPECT_EQ(parts(c.bytes, 256, true), c.expected) << c.what;
}

}  // namespace
}  // namespace mok
