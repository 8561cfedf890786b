/*
 * Draws markers on a test screen, then checks the pixels and, in some tests, the label buffer as
 * the call leaves it. The fixture's draw copies a text into that buffer and hands it to
 * draw_marker, which may rewrite it; the tests read the screen back as windows, as columns or
 * pixel by pixel. Pixels stay until the screen is filled again, so tests refill it between cases,
 * except where two markers are meant to overlap.
 */
#include "paint/marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paint/label.h"
#include "paint/line_pattern.h"
#include "test_screen.h"
#include "test_support.h"

namespace mok {
namespace {

constexpr uint8_t untouched = 0;  // '.' in a window

// Where a label may show: its 16 columns and the rows of its characters, both drawings.
struct box {
  int left, top, right, bottom;
  // Both edges are inclusive, so a box from 304 to 319 is 16 columns wide.
  bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// With right below left, holds is false for every pixel, so anything drawn beside the line counts
// as stray. The negative right edge also marks the case as one without a label.
constexpr box nowhere{0, 0, -1, -1};

class Marker : public ::testing::Test {
 protected:
  void SetUp() override {
    s.fill(untouched);
    // The date is pinned so that the expansions of %D1% and %D3% have a known text and length.
    format_date_strings(dates, testing::fixed_date());
  }

  void draw(marker_side side, int16_t column, int16_t style, const char* text, bool labelled = true,
            uint16_t pattern = user_line_pattern) {
    // strncpy adds no terminator when the text fills all label_size - 1 bytes; the last byte stays
    // zero from here. Refilling the buffer at every call also keeps an earlier expansion out of
    // the next drawing.
    std::memset(label, 0, sizeof label);
    std::strncpy(label, text, label_size - 1);
    // The buffer itself is passed, not a copy, so a test can read the expanded text from label
    // afterwards.
    draw_marker(s.g(), side, column, style, pattern, labelled ? label : nullptr, dates);
  }

  test_screen s;
  date_strings dates;
  char label[label_size];
};

// The label as it shows: each character turned a quarter turn counter-clockwise, its top to the
// left, reading upward, drawn twice a pixel apart; the marker line beside it.
TEST_F(Marker, LabelsReadUpwardBesideTheLine) {
  struct window_case {
    const char* what;
    marker_side side;
    int16_t column;
    const char* text;
    int x, y;  // the window's top-left pixel
    std::vector<std::string> rows;
  };
  // Left markers show as 4 and right ones as 5. The windows reach past the label to take in the
  // line and a blank margin: XYZ at column 40 starts at x = 303, so the line at 320 is the
  // eighteenth character of each row.
  const window_case cases[] = {
      {"an F left of the line at column 2",
       marker_side::left,
       2,
       "F",
       0,
       23,
       {"................4",  //
        "................4",  //
        ".4..............4",  //
        ".4.....4........4",  //
        ".4.....4........4",  //
        ".4.....4........4",  //
        ".4.....4........4",  //
        ".4.....4........4",  //
        ".4444444444444..4",  //
        ".4444444444444..4",  //
        "................4",  //
        "................4"}},
      {"an F right of the line at column 77, standing on its bottom",
       marker_side::right,
       77,
       "F",
       616,
       351,
       {"5.................",  //
        "5.................",  //
        "5.................",  //
        "5..5..............",  //
        "5..5.....5........",  //
        "5..5.....5........",  //
        "5..5.....5........",  //
        "5..5.....5........",  //
        "5..5.....5........",  //
        "5..5555555555555..",  //
        "5..5555555555555..",  //
        "5.................",  //
        "5................."}},
      {"XYZ left of the line: X lowest, Z on top",
       marker_side::left,
       40,
       "XYZ",
       303,
       23,
       {".................4",  //
        ".................4",  //
        "..4...........4..4",  //
        "..444.........4..4",  //
        "..44444.......4..4",  //
        "..4..4444.....4..4",  //
        "..4....4444...4..4",  //
        "..4......4444.4..4",  //
        "..4........4444..4",  //
        "..4..........44..4",  //
        ".................4",  //
        "..44.............4",  //
        "..44444..........4",  //
        "....44444........4",  //
        ".......44444444..4",  //
        ".......44444444..4",  //
        "....44444........4",  //
        "..44444..........4",  //
        "..44.............4",  //
        ".................4",  //
        "..4..........44..4",  //
        "..444......4444..4",  //
        "...4444.44444....4",  //
        ".....444444......4",  //
        ".....444444......4",  //
        "...4444.44444....4",  //
        "..444......4444..4",  //
        "..4..........44..4",  //
        ".................4",  //
        ".................4"}},
  };
  for (const window_case& c : cases) {
    s.fill(untouched);
    draw(c.side, c.column, SOLID_LINE, c.text);
    // The window's width comes from the first row alone, so all rows of a case must be equally
    // long.
    EXPECT_EQ(
        s.window(c.x, c.y, static_cast<int>(c.rows[0].size()), static_cast<int>(c.rows.size())),
        c.rows)
        << c.what;
  }
}

struct marker_case {
  const char* what;
  marker_side side;
  int16_t column;
  std::string label;
  box label_box;  // where the label's pixels lie, nowhere for none
};

// The line over text rows 1 to 23 at the column's pixel, the label within the cells the column
// gives it, and no other pixel touched; characters whose cell is not wholly on the screen are
// left out.
TEST_F(Marker, LinesAndLabelsWhereTheColumnPutsThem) {
  // One character of two bytes. Its box is 19 rows high, the same as two half-width characters
  // would take.
  const std::string kanji = "\x89\xce";  // 火
  // A label of n half-width columns is 9n + 1 rows high, the extra row coming from the second
  // drawing: XYZ takes 28, from 24 to 51. Across, a left label ends just before the line and a
  // right one starts two pixels after it. So left at column 1 would begin at x = -8 and is
  // dropped, while column 2 begins at 0; right at column 77 ends at 633, but at 78 it would reach
  // 641. Forty-two Fs need 379 rows where only 376 remain below row 24.
  const marker_case cases[] = {
      {"left XYZ", marker_side::left, 40, "XYZ", {304, 24, 319, 51}},
      {"right XYZ", marker_side::right, 40, "XYZ", {322, 335, 337, 362}},
      {"left full-width", marker_side::left, 40, kanji, {304, 24, 319, 42}},
      {"right full-width", marker_side::right, 40, kanji, {322, 344, 337, 362}},
      {"left date token", marker_side::left, 40, "%D1%", {304, 24, 319, 132}},
      {"right date token", marker_side::right, 40, "%D1%", {322, 254, 337, 362}},
      {"left at column 0", marker_side::left, 0, "F", nowhere},
      {"left at column 1", marker_side::left, 1, "F", nowhere},
      {"left at column 2", marker_side::left, 2, "F", {0, 24, 15, 33}},
      {"right at column 77", marker_side::right, 77, "F", {618, 353, 633, 362}},
      {"right at column 78", marker_side::right, 78, "F", nowhere},
      {"right at column 79", marker_side::right, 79, "F", nowhere},
      {"left at column 80, line off the screen", marker_side::left, 80, "F", {624, 24, 639, 33}},
      {"left at column 81", marker_side::left, 81, "F", nowhere},
      {"right at column 165", marker_side::right, 165, "F", nowhere},
      {"left label too long for the screen",
       marker_side::left,
       40,
       std::string(42, 'F'),
       {304, 24, 319, 399}},
      {"right label too long for the screen",
       marker_side::right,
       40,
       std::string(41, 'F'),
       {322, 0, 337, 362}},
      {"left empty label", marker_side::left, 40, "", nowhere},
  };
  for (const marker_case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t slot = c.side == marker_side::left ? 4 : 5;
    s.fill(untouched);
    draw(c.side, c.column, SOLID_LINE, c.label.c_str());
    const int line_x = 8 * c.column;
    int label_pixels = 0, stray = 0, line = 0;
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        const uint8_t v = s.at(x, y);
        // The line's pixels are sorted out first, so they are never taken for label or stray ones.
        // A wrong colour here is not stray either; it shows as a line count below 368.
        if (x == line_x && y >= 16 && y <= 383) {
          line += v == slot;
        } else if (v == slot && c.label_box.holds(x, y)) {
          ++label_pixels;
        } else if (v != untouched) {
          ++stray;
        }
      }
    }
    // Text rows 1 to 23 give 23 * 16 = 368 pixels. Column 80 puts the line at x = 640, past the
    // right edge, so none is expected though its label still shows.
    EXPECT_EQ(line, line_x < screen_width ? 368 : 0);
    EXPECT_EQ(stray, 0) << "pixels drawn outside the line and the label's cells";
    if (c.label_box.right < 0) {
      EXPECT_EQ(label_pixels, 0);
    } else {
      // A label that shows must show something, or a missing glyph would pass unseen.
      EXPECT_GT(label_pixels, 20);
    }
  }
}

TEST_F(Marker, TheLineIsDrawnInTheStyleAndPatternHandedOver) {
  // The user pattern sets one pixel in four, 368 / 4 = 92, and 0xFFFF sets them all. The dotted
  // line gives 184 with the same user pattern, so that pattern must count only for USERBIT_LINE.
  const struct {
    int16_t style;
    uint16_t pattern;
    int pixels;
  } cases[] = {
      {SOLID_LINE, user_line_pattern, 368},
      {USERBIT_LINE, user_line_pattern, 92},
      {USERBIT_LINE, 0xFFFF, 368},
      {DOTTED_LINE, user_line_pattern, 184},
  };
  for (const auto& c : cases) {
    s.fill(untouched);
    draw(marker_side::right, 40, c.style, "", false, c.pattern);
    const std::string line = s.column(320, 16, 383);
    EXPECT_EQ(static_cast<int>(std::count(line.begin(), line.end(), '5')), c.pixels)
        << "style " << c.style;
    // The pixels just above and below the line, which must stay clear.
    EXPECT_EQ(s.at(320, 15), untouched);
    EXPECT_EQ(s.at(320, 384), untouched);
  }
}

TEST_F(Marker, NoLabelWithoutTheFlag) {
  // draw_marker gets a null label here, while the fixture's buffer still holds XYZ.
  draw(marker_side::left, 40, SOLID_LINE, "XYZ", false);
  int drawn = 0;
  // Counts over the whole plane, so a label drawn anywhere would raise the total above the line's
  // 368.
  for (uint8_t v : s.screen().pixels) drawn += v != untouched;
  EXPECT_EQ(drawn, 368) << "the line alone";
  EXPECT_STREQ(label, "XYZ");
}

// The token is expanded in the label itself, and what is drawn is the expansion: the same
// pixels as the expanded text typed as it is.
TEST_F(Marker, TheLabelIsExpandedInPlace) {
  draw(marker_side::right, 40, SOLID_LINE, "a%D3%");
  EXPECT_STREQ(label, "a 1995.03.07(Tue) ");
  // A copy, taken before the screen is refilled; the second drawing is compared with it.
  const plane expanded = s.screen();
  s.fill(untouched);
  draw(marker_side::right, 40, SOLID_LINE, "a 1995.03.07(Tue) ");
  EXPECT_EQ(s.screen().pixels, expanded.pixels);
}

// Where both markers stand at one column the right one, drawn last, has the line.
TEST_F(Marker, BothMarkersAtOneColumnTheRightDrawnLast) {
  // The labels lie on opposite sides, at x = 304 to 319 and 322 to 337, so the two markers share
  // only the line at x = 320. The order of these calls decides its colour: the 5s replace the 4s.
  draw(marker_side::left, 40, SOLID_LINE, "XYZ");
  draw(marker_side::right, 40, SOLID_LINE, "XYZ");
  EXPECT_EQ(s.column(320, 16, 383), std::string(368, '5'));
  // Each label as it is alone.
  const std::vector<std::string> left = s.window(304, 24, 16, 28);
  // Both windows are saved before the refill, then compared with each marker drawn alone, which
  // shows that neither marker disturbs the other's label.
  const std::vector<std::string> right = s.window(322, 335, 16, 28);
  s.fill(untouched);
  draw(marker_side::left, 40, SOLID_LINE, "XYZ");
  EXPECT_EQ(s.window(304, 24, 16, 28), left);
  s.fill(untouched);
  draw(marker_side::right, 40, SOLID_LINE, "XYZ");
  EXPECT_EQ(s.window(322, 335, 16, 28), right);
}

}  // namespace
}  // namespace mok
