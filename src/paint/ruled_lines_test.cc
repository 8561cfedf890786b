#include "paint/ruled_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "test_screen.h"

namespace mok {
namespace {

constexpr uint8_t untouched = 9;
constexpr int16_t rule_slot = 2;
constexpr int16_t guide_slot = 3;

class RuledLines : public ::testing::Test {
 protected:
  void SetUp() override { s.fill(untouched); }

  // Checks every pixel: want(x, y) gives the slot expected there, or -1 where any is allowed.
  template <typename F>
  void expect_plane(F want, const std::string& what) {
    plane_mismatches(s.screen(), want, what);
  }

  test_screen s;
};

struct rule_case {
  int16_t rows;
  int step;
  int count;
  int first, last;
  std::vector<int> ticks;
};

TEST_F(RuledLines, RulesAndTicksForEveryRowCount) {
  const rule_case cases[] = {
      {1, 0, 0, 0, 0, {}},
      {2, 0, 0, 0, 0, {}},
      {3, 133, 1, 266, 266, {}},
      {5, 80, 3, 160, 320, {}},
      {10, 40, 8, 80, 360, {}},
      {20, 20, 18, 40, 380, {220}},
      {24, 16, 23, 32, 384, {176, 336}},
      {25, 16, 23, 32, 384, {176, 336}},
      {30, 13, 29, 26, 390, {143, 273}},
      {50, 8, 48, 16, 392, {88, 168, 248, 328}},
      {99, 4, 98, 8, 396, {44, 84, 124, 164, 204, 244, 284, 324, 364}},
      {0, 0, 0, 0, 0, {}},
      {-1, 0, 0, 0, 0, {}},
      {-5, 0, 0, 0, 0, {}},
      {-9, 0, 0, 0, 0, {}},
      {INT16_MIN, 0, 0, 0, 0, {}},
      {401, 0, 0, 0, 0, {}},  // more rows than pixel rows: no step to rule at
      {INT16_MAX, 0, 0, 0, 0, {}},
  };
  for (const rule_case& c : cases) {
    const std::string what = "rows " + std::to_string(c.rows);
    s.fill(untouched);
    draw_horizontal_rules(s.g(), SOLID_LINE, c.rows, rule_slot);

    std::vector<bool> rule(screen_height, false), near_tick(screen_height, false);
    for (int k = 0; k < c.count; ++k) rule[c.first + k * c.step] = true;
    if (c.count > 0) {
      EXPECT_EQ(c.first + (c.count - 1) * c.step, c.last) << what;
    }
    for (int y : c.ticks) {
      ASSERT_TRUE(rule[y]) << what << ": a tick off its rule at " << y;
      near_tick[y - 1] = near_tick[y + 1] = true;
    }
    // Rules span the full width; a wedge's inner pixels are the graphics' to choose.
    expect_plane(
        [&](int x, int y) {
          if (rule[y]) return int{rule_slot};
          if (near_tick[y] && x >= 1 && x <= 3) return -1;
          return near_tick[y] && x == 0 ? int{rule_slot} : int{untouched};
        },
        what);
  }
}

TEST_F(RuledLines, TicksStaySolidAndTheRulesKeepTheirStyle) {
  const int16_t slot = 11;
  draw_horizontal_rules(s.g(), DOTTED_LINE, 25, slot);
  const std::string dotted = s.row(32, 0, 639);
  EXPECT_NE(dotted.find('9'), std::string::npos) << "the rules are dotted";
  EXPECT_NE(dotted.find('b'), std::string::npos) << "in the slot handed over";
  // The rule drawn after the first tick is dotted as the first rule is.
  EXPECT_EQ(s.row(192, 0, 639), dotted);
  for (int y : {175, 177}) EXPECT_EQ(s.at(0, y), slot) << y;
  EXPECT_EQ(s.at(3, 176), slot);

  // The user style draws one pixel in four of the pattern the rules are given.
  s.fill(untouched);
  draw_horizontal_rules(s.g(), USERBIT_LINE, 25, rule_slot);
  const std::string user = s.row(32, 0, 639);
  EXPECT_EQ(std::count(user.begin(), user.end(), '2'), 160);
}

struct guide_case {
  int16_t spacing;
  std::vector<int> guides;
};

std::vector<int> every(int first, int step, int last) {
  std::vector<int> v;
  for (int x = first; x <= last; x += step) v.push_back(x);
  return v;
}

TEST_F(RuledLines, GuidesForBothSpacingsWithTicksEveryTenColumns) {
  const std::vector<int> ticks = every(0, 80, 560);
  const guide_case cases[] = {
      {4, every(32, 32, 608)}, {8, every(64, 64, 576)}, {0, {}}, {-3, {}}, {INT16_MAX, {}},
  };
  for (const guide_case& c : cases) {
    const std::string what = "spacing " + std::to_string(c.spacing);
    s.fill(untouched);
    draw_vertical_rules(s.g(), SOLID_LINE, guide_slot, c.spacing);
    std::vector<bool> guide(screen_width, false), tick(screen_width + 1, false);
    for (int x : c.guides) guide[x] = true;
    for (int x : ticks) tick[x] = true;
    expect_plane(
        [&](int x, int y) {
          if (y < 16 || y > 383) return int{untouched};
          if (guide[x]) return int{guide_slot};
          if (y > 19) return int{untouched};
          // The wedge: its three top points and its tip are set, its flanks are the graphics'.
          if (tick[x]) return int{guide_slot};
          const bool beside = (x >= 1 && tick[x - 1]) || tick[x + 1];
          if (beside) return y == 16 ? int{guide_slot} : -1;
          return int{untouched};
        },
        what);
  }
}

TEST_F(RuledLines, GuideTicksStaySolidOverDashedGuides) {
  draw_vertical_rules(s.g(), DASHED_LINE, guide_slot, 4);
  const std::string guide = s.column(32, 16, 383);
  EXPECT_NE(guide.find('9'), std::string::npos) << "the guides are dashed";
  EXPECT_EQ(s.column(64, 16, 383), guide);
  // At x = 160 a guide stands under the tick, at x = 80 none.
  for (int x : {80, 160}) EXPECT_EQ(s.column(x, 16, 19), "3333") << x;
  EXPECT_EQ(s.column(160, 20, 383), guide.substr(4));
}

}  // namespace
}  // namespace mok
