#include "terminal/urxvt/urxvt_way.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mok_process.h"
#include "png_reader.h"
#include "terminal/kept_picture.h"

namespace mok {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The path an OSC 20 names, or "" where the bytes are no such sequence.
std::string named_path(const std::string& bytes) {
  const std::string head = "\x1b]20;", tail = ";0x0+0+0\a";
  if (bytes.compare(0, head.size(), head) != 0 || bytes.size() < head.size() + tail.size() ||
      bytes.compare(bytes.size() - tail.size(), tail.size(), tail) != 0) {
    return "";
  }
  return bytes.substr(head.size(), bytes.size() - head.size() - tail.size());
}

TEST(UrxvtWay, EachPictureGoesUnderANameOfItsOwnAndTheRemovalIsOneClearPixel) {
  testing::temp_dir dir;
  urxvt_env env;
  env.picture_folder = dir.file("urxvt");
  const std::vector<uint8_t> first = {1, 2, 3}, second = {1, 2, 4};
  const std::optional<std::string> a = urxvt_show(env, first), b = urxvt_show(env, second);
  ASSERT_TRUE(a && b);
  const std::string pa = named_path(*a), pb = named_path(*b);
  ASSERT_FALSE(pa.empty()) << *a;
  EXPECT_NE(pa, pb);  // rxvt-unicode would show the first under the second's name
  EXPECT_EQ(pa.rfind(env.picture_folder + "/mok-", 0), 0u) << pa;
  EXPECT_EQ(contents(pa), std::string(first.begin(), first.end()));
  EXPECT_EQ(contents(pb), std::string(second.begin(), second.end()));
  EXPECT_EQ(urxvt_show(env, first), a);  // the same picture, the same name

  const std::optional<std::string> off = urxvt_remove(env);
  ASSERT_TRUE(off);
  const std::optional<testing::indexed_picture> pixel =
      testing::read_indexed_png(contents(named_path(*off)));
  ASSERT_TRUE(pixel);
  EXPECT_EQ(pixel->width, 1);
  EXPECT_EQ(pixel->height, 1);
  EXPECT_EQ(pixel->palette.at(pixel->at(0, 0)).alpha, 0);
}

TEST(UrxvtWay, NoFileWhereTheFolderCannotBeNamedInTheSequence) {
  for (const std::string folder : {"", "relative", "/tmp/a;b",
                                   "/tmp/a\x1b"
                                   "b"}) {
    urxvt_env env;
    env.picture_folder = folder;
    EXPECT_FALSE(urxvt_show(env, {1})) << folder;
  }
}

TEST(UrxvtWay, VariablesAloneDoNotMakeAConsoleRxvtUnicodes) {
  testing::temp_dir dir;
  console con(-1, nullptr, locale_charset::utf8);
  urxvt_env env;
  env.term = "rxvt-unicode-256color";
  env.x_window_id = "12345";
  env.x_display = ":12345";  // no such display: nothing proves it
  EXPECT_FALSE(urxvt_applies(env, con));
  env.term = "xterm";
  EXPECT_FALSE(urxvt_applies(env, con));
  // Forced, where X cannot tell, the cells are taken to start as rxvt-unicode's defaults have it.
  env.forced = true;
  const std::optional<urxvt_place> place = urxvt_applies(env, con);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->left, urxvt_default_place.left);
  EXPECT_EQ(place->top, urxvt_default_place.top);
}

}  // namespace
}  // namespace mok
