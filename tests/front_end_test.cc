// The command front end as a user meets it: the built program's help screen, its parameter
// error, /C and the settings file, seen in its output, exit status and display file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_help.h"
#include "mok_process.h"
#include "sjis_text.h"

namespace mok::testing {
namespace {

const std::string clear_screen = "\x1b[2J\x1b[H";

std::string param_error_text() {
  return crlf(sjis("パラメータが違いますよ～ん\n"));
}

bool blank_and_off(const std::string& display_path) {
  const auto image = read_display_file(display_path);
  if (!image) return false;
  for (uint8_t v : image->screen.pixels) {
    if (v != 0) return false;
  }
  return image->display_text == "off";
}

// A folder with a picture already shown, so that a run that must not touch it can be caught.
class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = env_in(dir_);
    show_picture();
    previous_ = read_file(env_.screen).value_or("");
    ASSERT_FALSE(previous_.empty());
    write_file(env_.console, "");
  }

  // Rules on a blue ground: pixels off slot 0, so blanking shows.
  void show_picture() { ASSERT_EQ(run_mok({"/S00f", "/X1888"}, env_).status, 0); }
  process_result run(const std::vector<std::string>& args) { return run_mok(args, env_); }
  bool picture_untouched() { return read_file(env_.screen) == previous_; }
  std::string console_log() { return read_file(env_.console).value_or("?"); }
  void settings(const std::string& text) {
    write_file(dir_.file("mok.ini"), text);
    env_.extra = {"MOK_INIT=" + dir_.file("mok.ini")};
  }

  temp_dir dir_;
  mok_env env_;
  std::string previous_;
};

TEST_F(FrontEnd, HelpLeavesThePictureAlone) {
  struct help_case {
    std::vector<std::string> args;
    bool star;
  };
  const help_case cases[] = {
      {{"/?"}, false},
      {{"/H"}, false},
      {{"/h"}, false},
      {{"/!"}, true},
      {{"-?"}, false},
      {{"/S00f", "/?"}, false},
      {{"/?", "/Q"}, false},
      {{"/!", "/C"}, true},
      // Help before the argument that overflows the list still shows help.
      {{"/?", std::string(256, 'a')}, false},
  };
  for (const help_case& c : cases) {
    write_file(env_.console, "");
    const process_result r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, expected_help(c.star)) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_TRUE(picture_untouched()) << c.args[0];
    // The run clears the screen and the help clears it again; the graphics system never starts.
    EXPECT_EQ(console_log(), clear_screen + clear_screen) << c.args[0];
  }
}

TEST_F(FrontEnd, ParameterErrorBlanksAndHidesThePlane) {
  const std::vector<std::string> cases[] = {
      {"/Q"},
      {"/S00f", "/Q"},
      {"/C", "/S00"},
      {"/Q", "/?"},
      {"file.txt"},
      {"/S00f", std::string(256, 'a')},
      std::vector<std::string>(60, "/8"),  // with the program's path, one entry too many
  };
  for (const std::vector<std::string>& args : cases) {
    show_picture();
    const process_result r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, param_error_text()) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_TRUE(blank_and_off(env_.screen)) << args[0];
  }
  EXPECT_EQ(run(std::vector<std::string>(59, "/8")).status, 0);
}

TEST_F(FrontEnd, ClearBlanksAndHidesThePlaneWithoutAWord) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/C"}, {"/c"}, {"/S00f", "/C", "/X1888"}}) {
    show_picture();
    const process_result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(blank_and_off(env_.screen));
  }
}

TEST_F(FrontEnd, SettingsFileThatCannotBeOpened) {
  for (const std::string& path : {dir_.file("missing.ini"), dir_.path(), dir_.file("%s%n.ini")}) {
    env_.extra = {"MOK_INIT=" + path};
    write_file(env_.console, "");
    const process_result r = run({"/S00f"});
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(r.out, crlf(sjis("設定ファイル " + path + " が開けません\n"))) << path;
    EXPECT_TRUE(picture_untouched()) << path;
    EXPECT_EQ(console_log(), "") << "the text screen was cleared for " << path;
  }
}

TEST_F(FrontEnd, SettingsComeAheadOfTheCommandLine) {
  settings("Default=/?\r\n");
  process_result r = run({"/Q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected_help(false));
  EXPECT_TRUE(picture_untouched());

  settings("Default=/Q\n");
  r = run({"/?"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, param_error_text());

  settings("Default=/S00f /C\n");
  r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(blank_and_off(env_.screen));

  // The command line overrides the file's background colour.
  settings(
      "Sunday=/S00f\nMonday=/S00f\nTuesday=/S00f\nWednesday=/S00f\nThursday=/S00f\n"
      "Friday=/S00f\nSaturday=/S00f\n");
  r = run({"/Sf00"});
  EXPECT_EQ(r.status, 0);
  const auto image = read_display_file(env_.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->display_text, "on");
  EXPECT_EQ(image->screen.palette[0], (rgb4{15, 0, 0}));
}

}  // namespace
}  // namespace mok::testing
