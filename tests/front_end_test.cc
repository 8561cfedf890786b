// The command front end as a user meets it: the built program's help screen, its parameter
// error, /C and the settings file, seen in its output, exit status and display file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "expected_help.h"
#include "mok_process.h"
#include "mok_version.h"
#include "sjis_text.h"

namespace mok::testing {
namespace {

const std::string clear_screen = "\x1b[2J\x1b[H";

bool blank_and_off(const std::string& display_path) {
  const auto image = read_display_image(display_path);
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

// --help and --version come before anything else: no console control, no settings file, no
// graphics, the picture left byte for byte.
TEST_F(FrontEnd, LongHelpAndVersionTouchNothing) {
  const std::string version_text = std::string("mok ") + mok_version +
                                   "\n"
                                   "Copyright (C) 2026 the mok developers\n"
                                   "License MIT: <https://opensource.org/licenses/MIT>\n"
                                   "This is free software: you are free to change and "
                                   "redistribute it.\n"
                                   "There is NO WARRANTY, to the extent permitted by law.\n";
  struct long_case {
    std::vector<std::string> args;
    bool help;  // else the version
  };
  const long_case cases[] = {
      {{"--help"}, true},
      {{"--version"}, false},
      {{"/S00f", "--help"}, true},
      {{"/Q", "--version"}, false},
      {{"--version", "--help"}, false},
      {{"/C", "--help", "/?"}, true},
  };
  for (const long_case& c : cases) {
    for (const char* lang : {"LANG=C", "LANG=C.UTF-8"}) {
      // A settings file that cannot be opened is never looked at.
      env_.extra = {lang, "MOK_INIT=" + dir_.file("missing.ini")};
      const process_result r = run(c.args);
      EXPECT_EQ(r.status, 0) << c.args[0] << " " << lang;
      EXPECT_EQ(r.err, "") << c.args[0];
      EXPECT_TRUE(picture_untouched()) << c.args[0];
      EXPECT_EQ(console_log(), "") << c.args[0];
      if (!c.help) {
        EXPECT_EQ(r.out, version_text) << c.args[0];
        continue;
      }
      // Plain lines that fit a terminal, naming every option, variable and exit status.
      EXPECT_EQ(r.out.rfind("Usage: mok", 0), 0u);
      EXPECT_EQ(r.out.find('\r'), std::string::npos);
      std::istringstream lines(r.out);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
      }
      for (const char* word : {"/Sxxx",
                               "/Ffxxx",
                               "/Xnxxx",
                               "/Gnn",
                               "/Ynxxx",
                               "/8",
                               "/Lccnxxx$text",
                               "/Rccnxxx$text",
                               "/Mnxxx",
                               "/Vfxxx",
                               "/C",
                               "/? /H",
                               "--help",
                               "--version",
                               "MOK_INIT",
                               "MOK_SCREEN",
                               "MOK_CONSOLE",
                               "MOK_TERMINAL_GRAPHICS",
                               "TZ",
                               "LANG",
                               "XDG_CONFIG_HOME",
                               "0 a picture",
                               "1 the help screen",
                               "2 the picture",
                               "255 ",
                               "man mok"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
      }
    }
  }
  // Only whole arguments count: these are options of their own and wrong.
  env_.extra = {};
  for (const char* arg : {"--hel", "--helpx", "-help", "--VERSION"}) {
    EXPECT_EQ(run({arg}).status, 1) << arg;
  }
  // Output that cannot be written is an error.
  const process_result full =
      run_mok({"--help"}, env_, {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.rfind("mok: standard output: ", 0), 0u) << full.err;
}

// Without MOK_INIT the settings come from $XDG_CONFIG_HOME/mok/settings, else
// ~/.config/mok/settings, where it exists; MOK_INIT, when set, names the file alone.
TEST_F(FrontEnd, DefaultSettingsFile) {
  const std::string xdg = dir_.file("xdg/mok/settings");
  const std::string home = dir_.file(".config/mok/settings");
  std::filesystem::create_directories(dir_.file("xdg/mok"));
  std::filesystem::create_directories(dir_.file(".config/mok"));
  write_file(dir_.file("named.ini"), "Default=/S070\n");
  auto background_after = [this](const std::vector<std::string>& extra) -> std::string {
    env_.extra = extra;
    const process_result r = run({});
    if (r.status != 0 || !r.out.empty() || !r.err.empty())
      return "status " + std::to_string(r.status) + ": " + r.out;
    const auto image = read_display_image(env_.screen);
    if (!image) return "no picture";
    const rgb4 c = image->screen.palette[0];
    return std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b);
  };

  write_file(home, "Default=/S700\n");
  EXPECT_EQ(background_after({}), "700") << "~/.config";
  EXPECT_EQ(background_after({"XDG_CONFIG_HOME=" + dir_.file("xdg")}), "000")
      << "XDG_CONFIG_HOME without a file: none, not ~/.config";
  EXPECT_EQ(background_after({"XDG_CONFIG_HOME=xdg"}), "700") << "a relative XDG_CONFIG_HOME";
  write_file(xdg, "Default=/S007\n");
  EXPECT_EQ(background_after({"XDG_CONFIG_HOME=" + dir_.file("xdg")}), "007");
  EXPECT_EQ(background_after(
                {"XDG_CONFIG_HOME=" + dir_.file("xdg"), "MOK_INIT=" + dir_.file("named.ini")}),
            "070")
      << "MOK_INIT overrides";

  // MOK_INIT naming a missing file is still the error, whatever the default holds.
  env_.extra = {"MOK_INIT=" + dir_.file("missing.ini")};
  EXPECT_EQ(run({}).out,
            crlf(sjis("設定ファイル " + dir_.file("missing.ini") + " が開けません\n")));

  // No file at all: nothing said, no settings.
  std::filesystem::remove(home);
  std::filesystem::remove(xdg);
  EXPECT_EQ(background_after({}), "000");
  EXPECT_EQ(background_after({"-HOME"}), "000") << "no home";

  // Something there that cannot be read is said, as for MOK_INIT.
  std::filesystem::create_directory(home);
  env_.extra = {};
  const auto before = read_file(env_.screen);
  const process_result r = run({"/S00f"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf(sjis("設定ファイル " + home + " が開けません\n")));
  EXPECT_EQ(read_file(env_.screen), before);
}

TEST_F(FrontEnd, ParameterErrorBlanksAndHidesThePlane) {
  struct error_case {
    std::vector<std::string> args;
    std::string err;  // the line on standard error
  };
  const std::string see_help = "; see 'mok --help'\n";
  const error_case cases[] = {
      {{"/Q"}, "mok: '/Q': no such option; the letters are S F X G Y 8 L R M V C ? H" + see_help},
      {{"/S00f", "/Q"},
       "mok: '/Q': no such option; the letters are S F X G Y 8 L R M V C ? H" + see_help},
      {{"/C", "/S00"},
       "mok: '/S00': the colour is three hexadecimal digits 0 to f: red, green, blue" + see_help},
      {{"/Q", "/?"},
       "mok: '/Q': no such option; the letters are S F X G Y 8 L R M V C ? H" + see_help},
      {{"file.txt"}, "mok: 'file.txt': an option is a slash or a hyphen and a letter" + see_help},
      // Control bytes are written out; a long argument is shown by its start.
      {{"/S\x1b[2J"},
       "mok: '/S\\x1b[2J': the colour is three hexadecimal digits 0 to f: red, green, blue" +
           see_help},
      {{"/S00f", std::string(256, 'a')},
       "mok: '" + std::string(64, 'a') + "...': an argument is at most 255 bytes" + see_help},
      // With the program's path, one entry too many.
      {std::vector<std::string>(60, "/8"),
       "mok: '/8': at most 59 options fit, those of the settings file included" + see_help},
  };
  for (const error_case& c : cases) {
    show_picture();
    const process_result r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.out, param_error_text()) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_TRUE(blank_and_off(env_.screen)) << c.args[0];
  }
  EXPECT_EQ(run(std::vector<std::string>(59, "/8")).status, 0);

  // What the settings file brought says so, with the file and the line it stands on.
  const std::string ini = dir_.file("mok.ini");
  settings("Default=/S00f /X9888\n");
  const process_result r = run({"/Q"});
  EXPECT_EQ(r.out, param_error_text());
  EXPECT_EQ(r.err, "mok: " + ini + ":1: '/X9888': the line style is one digit 0 to 4" + see_help);
  std::string sixty_tokens = "Default=";
  for (int i = 0; i < 59; ++i) sixty_tokens += "/8 ";
  settings("; mok\r\n\r\n" + sixty_tokens + "/C\n");
  EXPECT_EQ(run({}).err,
            "mok: " + ini +
                ":3: '/C': at most 59 options fit, those of the settings file included" + see_help);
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
  const auto image = read_display_image(env_.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->display_text, "on");
  EXPECT_EQ(image->screen.palette[0], (rgb4{15, 0, 0}));
}

}  // namespace
}  // namespace mok::testing
