#include "terminal/urxvt/urxvt_way.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mok_process.h"
#include "png_reader.h"
#include "terminal/kept_picture.h"
#include "terminal/terminal_picture.h"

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

// The picture covers the whole window: the cells as every terminal's picture has them (cut after
// the last whole one, slot 0 beyond the plane's), and outside them, the border, the scrollbar's
// strip and the pixels past the last whole cell, slot 0: opaque where it is not black, so that
// no colour of rxvt-unicode's own need be set, and transparent where it is, as black in the
// cells, so that the terminal's own background shows.
TEST(UrxvtWay, ThePictureCoversTheWholeWindow) {
  plane p;
  p.palette = default_palette;  // slot 0 black, and black in the cells besides
  p.palette[1] = rgb4{};
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) p.at(x, y) = static_cast<uint8_t>((x / 3 + y) % 16);
  }
  struct test_case {
    cell_size cell;
    int columns, rows;
    bool black_background;
  };
  for (const test_case& c : {test_case{{8, 17}, 90, 28, false}, test_case{{8, 17}, 90, 28, true},
                             test_case{{9, 18}, 60, 20, false}, test_case{{8, 16}, 80, 25, false},
                             test_case{{7, 15}, 100, 32, true}}) {
    SCOPED_TRACE(std::to_string(c.cell.width) + "x" + std::to_string(c.cell.height) + " " +
                 std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                 (c.black_background ? " black" : ""));
    plane q = p;
    if (!c.black_background) q.palette[0] = rgb4{0, 0, 10};
    // rxvt-unicode's defaults: the scrollbar and the border left, the border and a few pixels
    // short of a cell right and below.
    const urxvt_place place{14, 2, 14 + c.columns * c.cell.width + 2 + c.cell.width - 1,
                            2 + c.rows * c.cell.height + 2 + c.cell.height - 1};
    const std::optional<testing::indexed_picture> cells = testing::read_indexed_png(
        encode_terminal_picture_at(q, c.cell, 0, 0, false, c.columns, c.rows));
    const std::optional<testing::indexed_picture> got =
        testing::read_indexed_png(urxvt_picture(q, c.cell, place, c.columns, c.rows));
    ASSERT_TRUE(cells && got);
    ASSERT_EQ(got->width, place.width);
    ASSERT_EQ(got->height, place.height);
    int wrong = 0;
    for (int y = 0; y < got->height; ++y) {
      for (int x = 0; x < got->width; ++x) {
        const auto& e = got->palette.at(got->at(x, y));
        const int cx = x - place.left, cy = y - place.top;
        if (cx >= 0 && cy >= 0 && cx < cells->width && cy < cells->height) {
          const auto& want = cells->palette.at(cells->at(cx, cy));
          wrong += e.alpha != want.alpha ||
                   (want.alpha != 0 && (e.r != want.r || e.g != want.g || e.b != want.b));
        } else if (c.black_background) {
          wrong += e.alpha != 0;
        } else {
          wrong += e.alpha != 255 || e.r != 0 || e.g != 0 || e.b != 170;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(UrxvtWay, VariablesAloneDoNotMakeAConsoleRxvtUnicodes) {
  testing::temp_dir dir;
  console con(-1, nullptr, locale_charset::utf8);
  urxvt_env env;
  env.term = "rxvt-unicode-256color";
  env.x_window_id = "12345";
  env.x_display = ":12345";  // no such display: nothing proves it
  EXPECT_FALSE(urxvt_applies(env, con).place);
  env.term = "xterm";
  EXPECT_FALSE(urxvt_applies(env, con).place);
  // Forced, where X cannot tell, the cells are taken to start as rxvt-unicode's defaults have it.
  env.forced = true;
  const std::optional<urxvt_place> place = urxvt_applies(env, con).place;
  ASSERT_TRUE(place);
  EXPECT_EQ(place->left, urxvt_default_place.left);
  EXPECT_EQ(place->top, urxvt_default_place.top);
}

}  // namespace
}  // namespace mok
