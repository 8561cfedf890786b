#include "front/help_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "expected_help.h"

namespace mok {
namespace {

std::string shown(bool star) {
  console_capture out;
  show_help(out.con(), star);
  return out.text();
}

TEST(HelpScreen, BytesMatchTheTextInCodePage932) {
  EXPECT_EQ(shown(false), expected_help(false));
  EXPECT_EQ(shown(true), expected_help(true));
}

TEST(HelpScreen, PaddedLinesAreSixtyBytes) {
  // Split the /! screen at its CR LF pairs; the empty line before the notes is line 16's own.
  const std::string text = shown(true);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  ASSERT_EQ(lines.size(), 23u);
  for (int line : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) {
    EXPECT_EQ(lines[line - 1].size(), 60u) << "line " << line;
  }
  EXPECT_EQ(lines[15], "");
  // The notice is plain ASCII.
  for (unsigned char c : lines[1]) EXPECT_LT(c, 0x80);
}

}  // namespace
}  // namespace mok
