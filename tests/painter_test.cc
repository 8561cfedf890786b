// The eight layers painted by one run, in process: the order they are painted in, whichever way
// the options come, and which layer shows where two draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "front/run.h"
#include "test_screen.h"
#include "test_support.h"

namespace mok {
namespace {

// Tuesday 7 March 1995.
// One run on a fresh screen, with no settings file.
class Painter : public ::testing::Test {
 protected:
  int run_with(test_screen& s, std::vector<std::string> options) {
    options.insert(options.begin(), "mok");
    std::vector<const char*> argv;
    for (const std::string& o : options) argv.push_back(o.c_str());
    argv.push_back(nullptr);
    return run(static_cast<int>(options.size()), argv.data(), s.con(), s.g(), testing::fixed_date);
  }
};

// All eight layers.  With 30 rows the rules fall between the stripes, where the layers after
// them can be seen to cross them.
const std::vector<std::string> eight_layers = {
    "/S001",         "/F1002",       "/X0030", "/G30",   "/Y0400",
    "/L400500$%D1%", "/R400600$XYZ", "/M0700", "/V1800",
};

TEST_F(Painter, EightLayersInTheirSlotsTheLaterOnTop) {
  test_screen s;
  ASSERT_EQ(run_with(s, eight_layers), 0);

  const rgb4 colours[8] = {{0, 0, 1}, {0, 0, 2}, {0, 3, 0}, {4, 0, 0},
                           {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}};
  for (int slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(s.screen().palette[slot], colours[slot]) << "slot " << slot;
  }

  const struct {
    int x, y;
    int slot;
    const char* why;
  } pixels[] = {
      {1, 20, 1, "the fill where nothing else draws"},
      {5, 26, 2, "the first rule over the fill"},
      {32, 26, 3, "a guide over a rule"},
      {32, 20, 3, "a guide"},
      {320, 20, 5, "the right line over the left and a guide at one column"},
      {35, 26, 6, "a grid line over a rule"},
      {0, 17, 6, "the grid's border over a guide tick"},
      {5, 16, 7, "the first stripe's bottom row, over the guides' tick row"},
      {320, 32, 7, "a stripe over a marker line"},
      {35, 384, 7, "a stripe over the grid's last row line"},
      {639, 399, 7, "the last stripe's corner"},
  };
  for (const auto& p : pixels) EXPECT_EQ(s.at(p.x, p.y), p.slot) << p.why;

  // The stripes are solid bars of slot 7 over whole rows, grid rows and ticks included.
  for (int y : {0, 16, 32, 48, 352, 368, 384, 399}) {
    EXPECT_EQ(s.row(y, 0, 639), std::string(640, '7')) << "row " << y;
  }

  // Each label on its side of the line.  The left one's date token, expanded to the twelve
  // characters of date string 1, reaches rows that four characters never would, and no further.
  auto has = [&](int x0, int x1, int y0, int y1, uint8_t slot) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (s.at(x, y) == slot) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has(304, 319, 113, 127, 4)) << "the left label's date";
  EXPECT_FALSE(has(304, 319, 145, 159, 4)) << "nothing above the date";
  EXPECT_TRUE(has(322, 337, 335, 351, 5)) << "the right label's Y and Z";
  EXPECT_FALSE(has(322, 337, 17, 31, 5));
}

TEST_F(Painter, TheGridsDotsOverTheRules) {
  test_screen s;
  ASSERT_EQ(run_with(s, {"/M1700", "/X0030"}), 0);
  const std::string row = s.row(48, 40, 100);
  EXPECT_EQ(row.find_first_not_of("26"), std::string::npos) << row;
  EXPECT_NE(row.find('2'), std::string::npos) << row;
  EXPECT_NE(row.find('6'), std::string::npos) << row;
}

TEST_F(Painter, TheOrderOfTheOptionsDoesNotMatter) {
  test_screen in_order, reversed;
  ASSERT_EQ(run_with(in_order, eight_layers), 0);
  ASSERT_EQ(
      run_with(reversed, std::vector<std::string>(eight_layers.rbegin(), eight_layers.rend())), 0);
  EXPECT_TRUE(in_order.screen().pixels == reversed.screen().pixels);
  EXPECT_TRUE(in_order.screen().palette == reversed.screen().palette);
}

TEST_F(Painter, EmptyStripesEraseEveryLayerToTheBackground) {
  test_screen s;
  ASSERT_EQ(run_with(s, {"/V0fff", "/F1002", "/X0030", "/Y0400", "/M0700", "/L400500$F", "/S00f"}),
            0);
  for (int y : {0, 16, 32, 48, 64, 80, 384, 399}) {
    EXPECT_EQ(s.row(y, 0, 639), std::string(640, '.')) << "row " << y;
  }
  EXPECT_EQ(s.screen().palette[0], (rgb4{0, 0, 15}));
  EXPECT_EQ(s.screen().palette[7], (rgb4{15, 15, 15}));
  EXPECT_EQ(s.at(2, 17), 1);
}

}  // namespace
}  // namespace mok
