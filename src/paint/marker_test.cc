#include "paint/marker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "front/layer_settings.h"
#include "paint/line_pattern.h"
#include "paint/test_screen.h"
#include "platform/font.h"

namespace mok {
namespace {

constexpr uint8_t untouched = 9;
constexpr int no_label = -1000;  // label_left of a case whose label shows nowhere

// The picture expected on the plane, built pixel by pixel.
struct picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(screen_width * screen_height, untouched);
  void set(int x, int y, uint8_t slot) {
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
      pixels[y * screen_width + x] = slot;
    }
  }
};

// One character of upward text whose cell (16 columns, 9 rows a byte) has its top-left corner at
// (left, top): the glyph turned a quarter turn counter-clockwise, its top facing left, its first
// column at the bottom of the cell's glyph rows.  A cell not wholly on the screen shows nothing.
void turned_character(picture& p, const unsigned char* c, int bytes, int left, int top,
                      uint8_t slot) {
  if (left < 0 || left + 15 >= screen_width || top < 0 || top + 9 * bytes - 1 >= screen_height) {
    return;
  }
  const int width = 8 * bytes;
  const uint8_t* glyph = bytes == 2 ? double_byte_glyph(c[0], c[1]) : single_byte_glyph(c[0]);
  if (!glyph) return;
  for (int r = 0; r < glyph_height; ++r) {
    for (int col = 0; col < width; ++col) {
      if (glyph[r * bytes + col / 8] & (0x80 >> (col % 8))) {
        p.set(left + r, top + width - 1 - col, slot);
      }
    }
  }
}

// The label as the marker shows it: the first character's cell rows begin at first_top and the
// later characters stand above it, every one drawn at its place and one pixel lower.
void marker_label(picture& p, const std::string& label, int left, int first_top, uint8_t slot) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(label.c_str());
  int top = first_top;
  for (size_t k = 0; k < label.size();) {
    const int w = is_lead_byte(bytes[k]) && k + 1 < label.size() ? 2 : 1;
    if (k > 0) top -= 9 * w;
    turned_character(p, bytes + k, w, left, top, slot);
    turned_character(p, bytes + k, w, left, top + 1, slot);
    k += w;
  }
}

struct marker_case {
  const char* what;
  marker_side side;
  int16_t column;
  std::string label;
  int label_left;  // the label's 16 columns begin here
  int first_top;   // the top row of the first character's rows, both drawings together
};

class Marker : public ::testing::Test {
 protected:
  void SetUp() override {
    s.fill(untouched);
    std::tm t{};
    t.tm_year = 95;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_wday = 2;
    format_date_strings(dates, t);
  }

  void draw(marker_side side, int16_t column, int16_t style, const char* text,
            int16_t label_given = 1, uint16_t pattern = user_line_pattern) {
    std::memset(label, 0, sizeof label);
    std::strncpy(label, text, label_size - 1);
    draw_marker(s.g(), side, column, style, pattern, label_given, label, dates);
  }

  // Every pixel of the plane against the expected picture; the first difference is reported.
  void expect_picture(const picture& want, const std::string& what) {
    int bad = 0;
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        const uint8_t w = want.pixels[y * screen_width + x];
        if (s.at(x, y) != w && bad++ == 0) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(s.at(x, y))
                        << ", expected " << int(w);
        }
      }
    }
    EXPECT_EQ(bad, 0) << what;
  }

  test_screen s;
  date_strings dates;
  char label[label_size];
};

TEST_F(Marker, LinesAndLabelsWhereTheColumnPutsThem) {
  const std::string kanji = "\x89\xce";  // 火
  const std::string long_label(42, 'F');
  const marker_case cases[] = {
      // The X lowest, then Y, then Z: rows 42-50, 33-41, 24-32 on the left.
      {"left XYZ", marker_side::left, 40, "XYZ", 304, 42},
      {"right XYZ", marker_side::right, 40, "XYZ", 322, 353},
      {"left full-width", marker_side::left, 40, kanji, 304, 24},
      {"right full-width", marker_side::right, 40, kanji, 322, 344},
      {"left date token", marker_side::left, 40, " 1995.03.07 ", 304, 123},
      {"right date token", marker_side::right, 40, " 1995.03.07 ", 322, 353},
      {"left at column 0", marker_side::left, 0, "F", no_label, 0},
      {"left at column 1", marker_side::left, 1, "F", no_label, 0},
      {"left at column 2", marker_side::left, 2, "F", 0, 24},
      {"right at column 77", marker_side::right, 77, "F", 618, 353},
      {"right at column 78", marker_side::right, 78, "F", no_label, 0},
      {"right at column 79", marker_side::right, 79, "F", no_label, 0},
      {"left at column 80, line off the screen", marker_side::left, 80, "F", 624, 24},
      {"left at column 81", marker_side::left, 81, "F", no_label, 0},
      {"right at column 165", marker_side::right, 165, "F", no_label, 0},
      {"left label too long for the screen", marker_side::left, 40, long_label, 304, 393},
      {"right label too long for the screen", marker_side::right, 40, std::string(41, 'F'), 322,
       353},
      {"left empty label", marker_side::left, 40, "", no_label, 0},
  };
  for (const marker_case& c : cases) {
    const uint8_t slot = c.side == marker_side::left ? 4 : 5;
    s.fill(untouched);
    // The date token case is typed as the token and expanded on the way.
    const bool token = c.label == dates.text[0];
    draw(c.side, c.column, SOLID_LINE, token ? "%D1%" : c.label.c_str());

    picture want;
    for (int y = 16; y <= 383; ++y) want.set(8 * c.column, y, slot);
    if (c.label_left != no_label) {
      marker_label(want, c.label, c.label_left, c.first_top, slot);
      // A label that shows must show something, or a missing glyph would pass unseen.
      const auto label_pixels = std::count(want.pixels.begin(), want.pixels.end(), slot);
      EXPECT_GT(label_pixels, c.column <= 79 ? 368 : 0) << c.what;
    }
    expect_picture(want, c.what);
  }
}

TEST_F(Marker, TheLineIsDrawnInTheStyleAndPatternHandedOver) {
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
    draw(marker_side::right, 40, c.style, "", -1, c.pattern);
    const std::string line = s.column(320, 16, 383);
    EXPECT_EQ(static_cast<int>(std::count(line.begin(), line.end(), '5')), c.pixels)
        << "style " << c.style;
    EXPECT_EQ(s.at(320, 15), untouched);
    EXPECT_EQ(s.at(320, 384), untouched);
  }
}

TEST_F(Marker, NoLabelWithoutTheFlag) {
  draw(marker_side::left, 40, SOLID_LINE, "XYZ", -1);
  picture want;
  for (int y = 16; y <= 383; ++y) want.set(320, y, 4);
  expect_picture(want, "left without a label");
  EXPECT_STREQ(label, "XYZ");
}

TEST_F(Marker, TheLabelIsExpandedInPlaceAndBothDrawingsShowIt) {
  draw(marker_side::right, 40, SOLID_LINE, "a%D3%");
  EXPECT_STREQ(label, "a 1995.03.07(Tue) ");
  picture want;
  for (int y = 16; y <= 383; ++y) want.set(320, y, 5);
  marker_label(want, label, 322, 353, 5);
  expect_picture(want, "right label with a date");
}

TEST_F(Marker, BothMarkersAtOneColumnTheRightDrawnLast) {
  draw(marker_side::left, 40, SOLID_LINE, "XYZ");
  draw(marker_side::right, 40, SOLID_LINE, "XYZ");
  picture want;
  marker_label(want, "XYZ", 304, 42, 4);
  for (int y = 16; y <= 383; ++y) want.set(320, y, 5);
  marker_label(want, "XYZ", 322, 353, 5);
  expect_picture(want, "both markers");
}

}  // namespace
}  // namespace mok
