#include "terminal/mlterm/mlterm_way.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "mok_process.h"
#include "png_reader.h"

namespace mok {
namespace {

// Black all over but slot 1, red, in the first cell's top-left pixel.
plane first_cell_plane() {
  plane p;
  p.palette[1] = rgb4{15, 0, 0};
  p.pixels[0] = 1;
  return p;
}

TEST(MltermWay, ThePictureIsTheTextAreaAndItsBorderWithTheFirstCellAtTheBorder) {
  mlterm_place place;
  place.cell = {10, 19};
  place.border = 2;
  place.width = 804;
  place.height = 479;
  for (const bool with_background : {false, true}) {
    if (with_background) place.background = rgb8{0x11, 0x22, 0x33};
    const std::optional<testing::indexed_picture> pic =
        testing::read_indexed_png(mlterm_picture(first_cell_plane(), place));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 804);
    EXPECT_EQ(pic->height, 479);
    const auto& red = pic->palette.at(pic->at(2, 2));
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.alpha, 255);
    // The border, black in the plane and the columns past the cells: mlterm draws transparent
    // pixels black, so they are the terminal's background where it is known.
    for (const auto& [x, y] :
         {std::pair{1, 1}, std::pair{3, 3}, std::pair{803, 478}, std::pair{802, 240}}) {
      const auto& e = pic->palette.at(pic->at(x, y));
      if (with_background) {
        EXPECT_EQ(e.alpha, 255) << x << "," << y;
        EXPECT_EQ(e.r, 0x11);
        EXPECT_EQ(e.g, 0x22);
        EXPECT_EQ(e.b, 0x33);
      } else {
        EXPECT_EQ(e.alpha, 0) << x << "," << y;
      }
    }
  }
}

// With no border, the columns and rows beyond the 80x25 cells of a larger window are the
// picture's too, transparent (or the background), never the plane's.
TEST(MltermWay, BeyondTheCellsOfALargerWindow) {
  mlterm_place place;
  place.cell = {8, 16};
  place.border = 0;
  place.width = 720;
  place.height = 448;
  plane p = first_cell_plane();
  p.palette[0] = rgb4{0, 0, 15};  // an unused slot, not black, the first
  p.palette[2] = rgb4{0, 15, 0};
  std::fill(p.pixels.begin() + 1, p.pixels.end(), 2);  // green but the first pixel
  const std::optional<testing::indexed_picture> pic =
      testing::read_indexed_png(mlterm_picture(p, place));
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, 720);
  EXPECT_EQ(pic->height, 448);
  EXPECT_EQ(pic->palette.at(pic->at(0, 0)).r, 255);
  EXPECT_EQ(pic->palette.at(pic->at(639, 399)).g, 255);
  for (const auto& [x, y] : {std::pair{640, 0}, std::pair{719, 447}, std::pair{0, 400}}) {
    EXPECT_EQ(pic->palette.at(pic->at(x, y)).alpha, 0) << x << "," << y;
  }
}

TEST(MltermWay, ColoursAndSettingsAsMltermWritesThem) {
  struct {
    const char* text;
    std::optional<std::array<int, 3>> rgb;
  } cases[] = {
      {"#123456", std::array<int, 3>{0x12, 0x34, 0x56}},
      {" #abc ", std::array<int, 3>{0xaa, 0xbb, 0xcc}},
      {"rgb:ff/80/00", std::array<int, 3>{0xff, 0x80, 0x00}},
      {"white", std::array<int, 3>{255, 255, 255}},
      {"#12345", std::nullopt},
      {"#12345g", std::nullopt},
      {"navy", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<rgb8> got = mlterm_colour(c.text);
    ASSERT_EQ(got.has_value(), c.rgb.has_value()) << c.text;
    if (got) {
      EXPECT_EQ((std::array<int, 3>{got->r, got->g, got->b}), *c.rgb) << c.text;
    }
  }
  const std::string main =
      "fg_color = black\n# bg_color = #ffffff\nbg_color=#102030\n"
      "inner_border = 5\n";
  EXPECT_EQ(mlterm_setting(main, "bg_color"), "#102030");
  EXPECT_EQ(mlterm_setting(main, "inner_border"), "5");
  EXPECT_EQ(mlterm_setting(main, "wall_picture"), std::nullopt);
}

TEST(MltermWay, SendsThePictureByANewNameAndTakesItAwayWithAnEmptyOne) {
  testing::temp_dir dir;
  mlterm_env env;
  env.picture_folder = dir.file("mlterm");
  const std::optional<std::string> a = mlterm_show(env, {1, 2}), b = mlterm_show(env, {3});
  ASSERT_TRUE(a && b);
  const std::string head = "\x1b]5379;wall_picture=" + env.picture_folder + "/mok-";
  EXPECT_EQ(a->rfind(head, 0), 0u) << *a;
  EXPECT_EQ(a->back(), '\a');
  EXPECT_NE(*a, *b);
  EXPECT_EQ(mlterm_remove(), "\x1b]5379;wall_picture=\a");
}

}  // namespace
}  // namespace mok
