// mok --daily, the line in the shell's start file, run as a day of new windows would run it: the
// first window of the day paints the day's picture, later ones show it, the next day paints again.
#include <gtest/gtest.h>

#include <filesystem>

#include "display_format/display_png.h"
#include "mok_process.h"

namespace mok::testing {
namespace {

std::vector<std::string> at(const std::string& when) {
  return {"faketime", "-f", "@" + when};
}

// The day a display file says it was painted, "" for none.
std::string painted_on(const std::string& screen) {
  const std::string bytes = read_file(screen).value_or("");
  const std::string key = std::string("tEXtPainted") + '\0';
  const std::size_t found = bytes.find(key);
  return found == std::string::npos ? "" : bytes.substr(found + key.size(), 10);
}

// The background colour of the display file, or "none" when there is no picture.
std::string background(const std::string& screen) {
  const auto image = read_display_image(screen);
  if (!image) return "none";
  const rgb4 c = image->screen.palette[0];
  const char* hex = "0123456789abcdef";
  return std::string{hex[c.r], hex[c.g], hex[c.b]} + (image->display_text == "on" ? "" : " off");
}

class Daily : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = env_in(dir_);
    env_.extra = {"MOK_INIT=" + dir_.file("settings"), "MOK_TERMINAL_GRAPHICS=cells"};
  }

  // One new window on the day and time given: what it printed and what the console got.
  process_result window(const std::string& when) {
    write_file(env_.console, "");
    process_result r = run_mok({"--daily"}, env_, at(when));
    console_ = read_file(env_.console).value_or("");
    return r;
  }

  temp_dir dir_;
  mok_env env_;
  std::string console_;
};

// The first window of the day paints without clearing its screen; later ones only show what was
// painted, whatever the settings say meanwhile; the next day paints again.
TEST_F(Daily, PaintsInTheFirstWindowOfTheDayAndShowsInTheOthers) {
  write_file(dir_.file("settings"), "Default=/S00f /X1888\r\n");
  process_result r = window("2026-12-20 07:30:00");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(background(env_.screen), "00f");
  EXPECT_EQ(painted_on(env_.screen), "2026-12-20");
  EXPECT_EQ(console_.find("\x1b[2J"), std::string::npos) << "the new window's screen was cleared";
  EXPECT_NE(console_.find("\x1b_G"), std::string::npos) << "the picture was not shown";

  write_file(dir_.file("settings"), "Default=/S0f0\r\n");
  const std::string painted = read_file(env_.screen).value_or("");
  for (const char* later : {"2026-12-20 07:31:00", "2026-12-20 23:59:00"}) {
    r = window(later);
    EXPECT_EQ(r.status, 0) << later;
    EXPECT_EQ(r.out + r.err, "") << later;
    EXPECT_EQ(read_file(env_.screen), painted) << later << ": painted again";
    EXPECT_NE(console_.find("\x1b_G"), std::string::npos) << later << ": not shown";
    EXPECT_EQ(console_.find("\x1b[2J"), std::string::npos) << later;
  }

  r = window("2026-12-21 00:00:30");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(background(env_.screen), "0f0");
  EXPECT_EQ(painted_on(env_.screen), "2026-12-21");
  EXPECT_EQ(console_.find("\x1b[2J"), std::string::npos);

  // A plain run clears the screen: the console file sees clearing where it is sent.
  write_file(env_.console, "");
  ASSERT_EQ(run_mok({}, env_, at("2026-12-21 09:00:00")).status, 0);
  EXPECT_NE(read_file(env_.console).value_or("").find("\x1b[2J"), std::string::npos);
}

// /C today is today's choice: the display stays off until tomorrow.  So does a display painted
// by hand today, whatever the settings file says.
TEST_F(Daily, ATodaysRunByHandIsTodaysPicture) {
  write_file(dir_.file("settings"), "Default=/S00f\r\n");
  ASSERT_EQ(run_mok({"/C"}, env_, at("2026-12-20 07:00:00")).status, 1);
  EXPECT_EQ(window("2026-12-20 08:00:00").status, 0);
  EXPECT_EQ(background(env_.screen), "000 off");
  EXPECT_EQ(window("2026-12-21 08:00:00").status, 0);
  EXPECT_EQ(background(env_.screen), "00f");

  ASSERT_EQ(run_mok({"/S700"}, env_, at("2026-12-21 09:00:00")).status, 0);
  EXPECT_EQ(window("2026-12-21 10:00:00").status, 0);
  EXPECT_EQ(background(env_.screen), "700");
}

// A display file from before the day was kept with it was not painted today.
TEST_F(Daily, ADisplayFileWithoutItsDayIsPaintedOver) {
  write_file(dir_.file("settings"), "Default=/S00f\r\n");
  plane old;
  old.display_on = true;
  old.palette[0] = rgb4{7, 0, 0};
  const std::vector<uint8_t> png = encode_display_png(old);
  write_file(env_.screen, std::string(png.begin(), png.end()));
  EXPECT_EQ(window("2026-12-20 08:00:00").status, 0);
  EXPECT_EQ(background(env_.screen), "00f");
}

// Without a settings file there is nothing to paint: the display is shown as it is, or, with
// none, nothing is made.  A settings file that cannot be opened says so as a plain run does.
TEST_F(Daily, WithoutASettingsFileNothingIsPainted) {
  env_.extra = {"MOK_TERMINAL_GRAPHICS=cells", "XDG_CONFIG_HOME=" + dir_.file("config")};
  process_result r = window("2026-12-20 08:00:00");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_FALSE(std::filesystem::exists(env_.screen));

  ASSERT_EQ(run_mok({"/S070"}, env_, at("2026-12-19 08:00:00")).status, 0);
  r = window("2026-12-20 08:00:00");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(background(env_.screen), "070");
  EXPECT_EQ(painted_on(env_.screen), "2026-12-19");
  EXPECT_NE(console_.find("\x1b_G"), std::string::npos) << "the picture was not shown";

  env_.extra = {"MOK_INIT=" + dir_.file("missing")};
  r = window("2026-12-20 09:00:00");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b " + dir_.file("missing") +
                       " \x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\r\n");
  EXPECT_EQ(r.err, "mok: cannot open the settings file " + dir_.file("missing") +
                       ": No such file or directory\n");
  EXPECT_EQ(painted_on(env_.screen), "2026-12-19");
}

// With MOK_SCREEN unset, the display file and the settings file are where the XDG folders say.
TEST_F(Daily, InTheXdgFolders) {
  env_.screen.clear();
  env_.extra = {"MOK_TERMINAL_GRAPHICS=cells", "XDG_CONFIG_HOME=" + dir_.file("config"),
                "XDG_STATE_HOME=" + dir_.file("state")};
  std::filesystem::create_directories(dir_.file("config/mok"));
  write_file(dir_.file("config/mok/settings"), "Default=/S00f\r\nSunday=/S0ff\r\n");
  const std::string screen = dir_.file("state/mok/screen.png");
  EXPECT_EQ(window("2026-12-20 08:00:00").status, 0);  // a Sunday
  EXPECT_EQ(background(screen), "0ff");
  EXPECT_EQ(window("2026-12-21 08:00:00").status, 0);
  EXPECT_EQ(background(screen), "00f");
  EXPECT_EQ(painted_on(screen), "2026-12-21");
  EXPECT_FALSE(std::filesystem::exists(dir_.file(".local")));
}

TEST_F(Daily, TakesNoOtherArgument) {
  write_file(dir_.file("settings"), "Default=/S00f\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--daily", "/S0f0"}, {"/S0f0", "--daily"}}) {
    const process_result r = run_mok(args, env_, at("2026-12-20 08:00:00"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mok: --daily takes no other argument; see 'mok --help'\n");
    EXPECT_FALSE(std::filesystem::exists(env_.screen));
  }
}

}  // namespace
}  // namespace mok::testing
