// Whole pictures painted by the built program and read back from its display file.
#include <gtest/gtest.h>

#include "mok_process.h"

namespace mok::testing {
namespace {

// Solid lines and fills, so every pixel tells which layer drew it last.
const std::vector<std::string> eight_layers = {"/S007",        "/F1112", "/X0888",
                                               "/G20",         "/Y0666", "/L72034f$%D5%",
                                               "/R08043f$mok", "/M0fff", "/V0222"};

// Both corners are included, so columns 560 to 575 and rows 24 to 167 cover 16 by 144 pixels. Each
// comparison adds 0 or 1.
int count_slot(const plane& p, uint8_t slot, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += p.at(x, y) == slot;
  }
  return n;
}

// The "@" makes faketime start the clock at that moment and let it run on. The child has TZ=UTC,
// so noon stays far from a change of date.
std::vector<std::string> faketime(const std::string& when) {
  return {"faketime", "-f", "@" + when};
}

TEST(Picture, EightLayersInTheirSlotsAndOrder) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const process_result r = run_mok(eight_layers, env, faketime("2026-12-20 12:00:00"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const auto image = read_display_file(env.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->display_text, "on");
  const plane& p = image->screen;

  // These are the last three hexadecimal digits of each option: /F1112 gives {1, 1, 2} and
  // /L72034f gives {3, 4, 15}. Slot 7 has the stripes' colour even though the empty stripes below
  // show slot 0.
  const rgb4 slots[8] = {{0, 0, 7},  {1, 1, 2},  {8, 8, 8},    {6, 6, 6},
                         {3, 4, 15}, {4, 3, 15}, {15, 15, 15}, {2, 2, 2}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.palette[i], slots[i]) << "slot " << i;

  struct pixel {
    int x, y;
    uint8_t slot;
    const char* why;
  };
  // The marker columns are four fifths of the options' first three digits: 720 gives x = 576 and
  // 080 gives x = 64. Row 125 lies between stripes, so the upper layers can be told apart there.
  const pixel expected[] = {
      {300, 8, 0, "empty stripe over text row 0 shows the background"},
      {300, 16, 0, "the stripe's 17th row"},
      {300, 20, 1, "solid fill where nothing else draws"},
      {300, 60, 2, "a rule of /G20"},
      {320, 125, 3, "a guide over the rules and fill"},
      {576, 125, 4, "the left marker over the guide at the same x"},
      {64, 125, 5, "the right marker over the guide at the same x"},
      {107, 125, 6, "a star-table line over everything but the stripes"},
      {0, 180, 6, "the star table's left border"},
      {107, 136, 0, "stripes replace the star table"},
      {576, 100, 0, "stripes replace the marker line"},
  };
  for (const pixel& e : expected) {
    EXPECT_EQ(p.at(e.x, e.y), e.slot) << e.why << " at (" << e.x << ", " << e.y << ")";
  }

  // The labels stand in their columns: the left one hangs beside its line from row 24, the right
  // one stands on row 361.  Stripe rows hide parts of them.
  EXPECT_GT(count_slot(p, 4, 560, 24, 575, 167), 0);
  // The label hangs left of its line at x = 576, so slot 4 must not appear left of column 560; the
  // right label is bounded the same way at column 81.
  EXPECT_EQ(count_slot(p, 4, 0, 0, 559, 399), 0);
  EXPECT_GT(count_slot(p, 5, 66, 335, 81, 361), 0);
  EXPECT_EQ(count_slot(p, 5, 82, 0, 639, 399), 0);
}

TEST(Picture, TheLabelCarriesTheDate) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const std::vector<std::string> args = {"/L40100f$%D1%"};
  ASSERT_EQ(run_mok(args, env, faketime("2026-12-20 12:00:00")).status, 0);
  // Decoded before the second run, which writes to the same path.
  const auto first = read_display_file(env.screen);
  ASSERT_EQ(run_mok(args, env, faketime("1995-03-07 12:00:00")).status, 0);
  const auto second = read_display_file(env.screen);
  ASSERT_TRUE(first && second);
  // " 2026.12.20 " and " 1995.03.07 ": 12 bytes in rows 24 to 131 beside x = 320.
  const int a = count_slot(first->screen, 4, 304, 24, 319, 131);
  // Twelve bytes at nine rows each fill 108 rows, 24 to 131. The columns stop at 319 to leave out
  // the marker line itself, which has the same slot.
  EXPECT_GT(a, 0);
  EXPECT_EQ(count_slot(first->screen, 4, 304, 132, 319, 399), 0);
  bool differ = false;
  // One differing pixel is enough: the options are the same in both runs, so the difference has to
  // come from the date.
  for (int y = 24; y <= 131; ++y) {
    for (int x = 304; x <= 319; ++x) differ |= first->screen.at(x, y) != second->screen.at(x, y);
  }
  EXPECT_TRUE(differ);
}

// A regular file stands where the path needs a folder, so the display file cannot be created. The
// environment names no locale, hence the CR LF line ends, and the last check shows that the file
// in the way keeps its content.
TEST(Picture, PaintingWithoutADisplayFileIsTheGraphicsLibrarysError) {
  temp_dir dir;
  mok_env env = env_in(dir);
  write_file(dir.file("plain"), "x");
  env.screen = dir.file("plain/screen.png");
  const process_result r = run_mok({"/S00f", "/X1888"}, env);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
  EXPECT_EQ(read_file(dir.file("plain")), "x");
}

}  // namespace
}  // namespace mok::testing
