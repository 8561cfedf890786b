#include "terminal/konsole/konsole_scheme.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "temp_dir.h"
#include "terminal/konsole/konsole_wallpaper.h"

namespace mok {
namespace {

using testing::read_file;
using testing::temp_dir;
using testing::write_file;

TEST(KonsoleScheme, ValuesAreReadFromTheirOwnGroup) {
  const std::string text =
      "[Appearance]\r\nColorScheme = Solarized \r\n# ColorScheme=Commented\r\n"
      "[Appearance][Extra]\nColorScheme=Nested\n"
      "[General]\nTerminalMargin=2\nTerminalMargin=6\nName\n";
  struct test_case {
    const char* group;
    const char* key;
    std::optional<std::string> value;
  };
  const test_case cases[] = {
      {"Appearance", "ColorScheme", "Solarized"},  // trimmed, CR LF, the comment passed over
      {"Appearance][Extra", "ColorScheme", "Nested"},
      {"General", "TerminalMargin", "6"},  // the last one given
      {"General", "ColorScheme", std::nullopt},
      {"General", "Name", std::nullopt},  // no '='
      {"Scrolling", "TerminalMargin", std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + "/" + c.key);
    EXPECT_EQ(ini_value(text, c.group, c.key), c.value);
  }
}

TEST(KonsoleScheme, OnlyPlainNamesStandForFiles) {
  struct test_case {
    std::string name;
    bool safe;
  };
  const test_case cases[] = {
      {"Breeze", true},
      {"Black on White 2.0", true},
      {"Ωmega", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../../.ssh/id", false},
      {"a/b", false},
      {"a\\b", false},
      {"x\x07\x1b]2;title", false},  // would end the switch and start a sequence of its own
      {"x\n", false},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_konsole_name(c.name), c.safe);
  }
}

// Measured in Konsole 22.12: the first cell 4 pixels right and 1 down with the default profile,
// (3, 0) with no margin, (5, 5) with a margin of 5 and no strip; the scroll bar's side moves the
// picture with the cells.
TEST(KonsoleScheme, TheProfileGivesTheSchemeAndTheCellsOffset) {
  struct test_case {
    const char* name;
    std::string profile;
    std::string scheme;
    int x, y;
    bool centred;
  };
  const test_case cases[] = {
      {"defaults", "[General]\nName=p\n", "Breeze", 4, 1, false},
      {"no margin", "[Appearance]\nColorScheme=BlackOnWhite\n[General]\nTerminalMargin=0\n",
       "BlackOnWhite", 3, 0, false},
      {"margin 5, no strip",
       "[General]\nTerminalMargin=5\n[Scrolling]\nHighlightScrolledLines=false\n", "Breeze", 5, 5,
       false},
      {"nonsense values",
       "[General]\nTerminalMargin=-3\n[Scrolling]\nHighlightScrolledLines=maybe\n", "Breeze", 4, 1,
       false},
      {"a margin no setting allows", "[General]\nTerminalMargin=99999\n", "Breeze", 4, 1, false},
      {"a scheme name that leaves the folder", "[Appearance]\nColorScheme=../../x\n", "Breeze", 4,
       1, false},
      {"centred", "[General]\nTerminalCenter=true\n", "Breeze", 4, 1, true},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    const konsole_profile p = read_konsole_profile(c.profile);
    EXPECT_EQ(p.scheme, c.scheme);
    EXPECT_EQ(cell_offset(p).x, c.x);
    EXPECT_EQ(cell_offset(p).y, c.y);
    EXPECT_EQ(p.centred, c.centred);
  }
}

TEST(KonsoleScheme, TheCopyKeepsTheUsersColoursAndSetsTheWallpaper) {
  const std::string user =
      "[Background]\nColor=255,255,255\n\n[General]\nDescription=Black on White\nOpacity=1\n"
      "Wallpaper=/home/u/own.png\nFillStyle=Tile\n[Foreground]\nColor=0,0,0";
  const std::optional<std::string> copy = wallpaper_scheme(user, "/s/mok-wallpaper-a.png");
  ASSERT_TRUE(copy);
  EXPECT_EQ(ini_value(*copy, "Background", "Color"), "255,255,255");
  EXPECT_EQ(ini_value(*copy, "Foreground", "Color"), "0,0,0");
  EXPECT_EQ(ini_value(*copy, "General", "Opacity"), "1");
  EXPECT_EQ(ini_value(*copy, "General", "Wallpaper"), "/s/mok-wallpaper-a.png");
  EXPECT_EQ(ini_value(*copy, "General", "FillStyle"), "NoScaling");
  EXPECT_EQ(ini_value(*copy, "General", "Anchor"), "0,0");
  EXPECT_EQ(copy->find("own.png"), std::string::npos) << *copy;
  EXPECT_EQ(copy->find("Tile"), std::string::npos) << "the user's fill style, which would scale";
  EXPECT_EQ(copy->find("Black on White"), std::string::npos) << "named as mok's in the list";

  // A path the format would read otherwise is not written.
  for (const char* path : {"", "relative/p.png", "/a\nWallpaper=/b.png", "/a\\n.png", "/a.png "}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(wallpaper_scheme(user, path));
  }
}

TEST(KonsoleScheme, ColoursAsSchemesWriteThem) {
  const struct {
    const char* value;
    std::optional<rgb8> colour;
  } cases[] = {
      {"255,255,255", rgb8{255, 255, 255}},
      {" 35, 38 ,39 ", rgb8{35, 38, 39}},
      {"1,2,3,255", rgb8{1, 2, 3}},
      {"#Ff8000", rgb8{255, 128, 0}},
      {"256,0,0", std::nullopt},
      {"1,2", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"1,,3", std::nullopt},
      {"red", std::nullopt},
      {"#ff80", std::nullopt},
      {"", std::nullopt},
      {"-1,0,0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(scheme_colour(c.value), c.colour);
  }
}

// On an opaque picture the default text (normal, bold, faint) is readable: the user's colour
// where it is, else black or white; without one, the user's text colours as they are.
TEST(KonsoleScheme, TheCopysTextIsReadableOnThePicture) {
  const std::string light =  // dark text on white, as Konsole's BlackOnWhite
      "[Background]\nColor=255,255,255\n[Foreground]\nColor=0,0,0\nMaxRandomValue=0\n"
      "[ForegroundIntense]\nColor=0,0,0\nBold=true\n[ForegroundFaint]\nColor=0,0,0\n"
      "[General]\nOpacity=1\n";
  const std::string dark =  // light text, bold text darker, no faint colour given
      "[Foreground]\nColor=#fcfcfc\n[ForegroundIntense]\nColor=40,40,40\n";
  const rgb8 dark_blue{0, 0, 0x88}, light_yellow{0xff, 0xff, 0x88};
  const struct {
    const char* name;
    const std::string& user;
    std::optional<rgb8> under_text;
    const char *normal, *intense, *faint;
  } cases[] = {
      {"dark text on a dark picture turns white", light, dark_blue, "255,255,255", "255,255,255",
       "255,255,255"},
      {"dark text on a light picture stays", light, light_yellow, "0,0,0", "0,0,0", "0,0,0"},
      {"light text stays, the unreadable bold turns white, faint as normal", dark, dark_blue,
       "252,252,252", "255,255,255", "252,252,252"},
      {"light text on a light picture turns black", dark, light_yellow, "0,0,0", "40,40,40",
       "0,0,0"},
      {"Konsole's own black where the scheme gives none", "[Background]\nColor=1,1,1\n", dark_blue,
       "255,255,255", "255,255,255", "255,255,255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> copy = wallpaper_scheme(c.user, "/s/p.png", c.under_text);
    ASSERT_TRUE(copy);
    EXPECT_EQ(ini_value(*copy, "Foreground", "Color"), c.normal) << *copy;
    EXPECT_EQ(ini_value(*copy, "ForegroundIntense", "Color"), c.intense) << *copy;
    EXPECT_EQ(ini_value(*copy, "ForegroundFaint", "Color"), c.faint) << *copy;
    // One Color line a group, as Konsole reads it, and the others kept.
    for (const char* group : konsole_text_groups) {
      const std::string header = std::string("[") + group + "]\nColor=";
      const std::size_t first = copy->find(header);
      EXPECT_NE(first, std::string::npos) << group;
      EXPECT_EQ(copy->find(header, first + 1), std::string::npos) << group;
    }
    EXPECT_EQ(ini_value(*copy, "General", "Wallpaper"), "/s/p.png");
    EXPECT_EQ(ini_value(*copy, "General", "Opacity"), ini_value(c.user, "General", "Opacity"));
  }
  EXPECT_EQ(ini_value(*wallpaper_scheme(light, "/s/p.png"), "Foreground", "Color"), "0,0,0");
  EXPECT_EQ(
      ini_value(*wallpaper_scheme(light, "/s/p.png", dark_blue), "Foreground", "MaxRandomValue"),
      "0");
}

TEST(KonsoleScheme, ANameStandsForOneSchemeAndPicture) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  std::vector<uint8_t> other_png = png;
  other_png.back() = 4;
  const std::string name = konsole_scheme_name("[Background]\nColor=1,2,3\n", png);
  EXPECT_EQ(name.rfind("mok-wallpaper-", 0), 0u);
  EXPECT_EQ(name.size(), 14u + 16u);
  EXPECT_TRUE(is_mok_scheme(name));
  EXPECT_TRUE(safe_konsole_name(name));
  EXPECT_EQ(konsole_scheme_name("[Background]\nColor=1,2,3\n", png), name);
  EXPECT_NE(konsole_scheme_name("[Background]\nColor=1,2,4\n", png), name) << "other colours";
  EXPECT_NE(konsole_scheme_name("[Background]\nColor=1,2,3\n", other_png), name)
      << "another picture";
  // Where the scheme ends and the picture begins counts.
  EXPECT_NE(konsole_scheme_name("ab", {'c'}), konsole_scheme_name("a", {'b', 'c'}));

  for (const char* other :
       {"mok-wallpaper-", "mok-wallpaper-0123456789abcdeF", "mok-wallpaper-0123456789abcdef0",
        "Mok-wallpaper-0123456789abcdef", "mok-wallpaper-a", "Breeze"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(is_mok_scheme(other));
  }
  EXPECT_TRUE(is_mok_scheme("mok-wallpaper-0123456789abcdef"));
}

// The files: the user's scheme found through konsolerc and the profile, mok's written beside it.
class KonsoleWallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    env.config_home = dir.file("config");
    env.data_home = dir.file("data");
    env.data_dirs = {dir.file("system")};
    env.state_folder = dir.file("state/mok");
    std::filesystem::create_directories(dir.file("config"));
    std::filesystem::create_directories(dir.file("data/konsole"));
    std::filesystem::create_directories(dir.file("system/konsole"));
    write_file(dir.file("system/konsole/Breeze.colorscheme"), breeze);
  }
  void use_profile(const std::string& profile) {
    write_file(dir.file("config/konsolerc"), "[Desktop Entry]\nDefaultProfile=Mine.profile\n");
    write_file(dir.file("data/konsole/Mine.profile"), profile);
  }

  const std::string breeze = "[Background]\nColor=35,38,39\n[General]\nDescription=Breeze\n";
  temp_dir dir;
  konsole_env env;
};

TEST_F(KonsoleWallpaper, TheDefaultProfilesSchemeElseBreeze) {
  const std::string mine = "[Background]\nColor=1,2,3\n";
  write_file(dir.file("data/konsole/Mine.colorscheme"), mine);
  // What no Konsole wrote is never read: a FIFO would wait for a writer, a huge file is no scheme.
  ASSERT_EQ(::mkfifo(dir.file("data/konsole/Fifo.colorscheme").c_str(), 0600), 0);
  write_file(dir.file("data/konsole/Huge.colorscheme"),
             mine + std::string(std::size_t{1} << 20, '#'));
  struct test_case {
    const char* name;
    const char* profile;  // nullptr: no konsolerc
    std::optional<std::string> scheme;
  };
  const test_case cases[] = {
      {"no konsolerc", nullptr, "Breeze"},
      {"the profile's scheme", "[Appearance]\nColorScheme=Mine\n", "Mine"},
      {"a scheme whose file is missing", "[Appearance]\nColorScheme=Gone\n", "Breeze"},
      {"a scheme that is a FIFO", "[Appearance]\nColorScheme=Fifo\n", "Breeze"},
      {"a scheme larger than any of Konsole's", "[Appearance]\nColorScheme=Huge\n", "Breeze"},
      {"one of mok's own", "[Appearance]\nColorScheme=mok-wallpaper-0123456789abcdef\n", "Breeze"},
      {"cells centred in the window", "[General]\nTerminalCenter=true\n", std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.file("config/konsolerc"));
    if (c.profile) use_profile(c.profile);
    const std::optional<konsole_setup> setup = find_konsole_setup(env);
    ASSERT_EQ(setup.has_value(), c.scheme.has_value());
    if (!setup) continue;
    EXPECT_EQ(setup->user_scheme_name, *c.scheme);
    EXPECT_EQ(setup->user_scheme, *c.scheme == "Mine" ? mine : breeze);
  }
  // Without a scheme file anywhere, or a folder to write to, no wallpaper.
  konsole_env no_data = env;
  no_data.data_home.clear();
  EXPECT_FALSE(find_konsole_setup(no_data));
  konsole_env no_state = env;
  no_state.state_folder.clear();
  EXPECT_FALSE(find_konsole_setup(no_state));
  std::filesystem::remove(dir.file("system/konsole/Breeze.colorscheme"));
  std::filesystem::remove(dir.file("config/konsolerc"));
  EXPECT_FALSE(find_konsole_setup(env));
}

// Each picture under its own name; the newest few are kept for the tabs that show them, and
// nothing of the user's goes.
TEST_F(KonsoleWallpaper, EachPictureItsOwnSchemeTheNewestKept) {
  const std::optional<konsole_setup> setup = find_konsole_setup(env);
  ASSERT_TRUE(setup);
  write_file(dir.file("data/konsole/mok-wallpaper-mine.colorscheme"), "the user's");
  const auto png = [](int n) { return std::vector<uint8_t>{'P', static_cast<uint8_t>(n)}; };
  const auto name_of = [&](int n) { return konsole_scheme_name(breeze, png(n)); };
  // Each scheme a second older than the next, all in the past: the file system's clock is too
  // coarse to order writes made within a millisecond.
  int written = 0;
  const auto show = [&](int n) {
    const std::optional<std::string> bytes = konsole_show_wallpaper(env, *setup, png(n));
    std::filesystem::last_write_time(konsole_scheme_path(env, name_of(n)),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(1) + std::chrono::seconds(++written));
    return bytes;
  };
  for (const int n : {1, 2, 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(show(n), "\x1b]50;ColorScheme=" + name_of(n) + "\a");
    const std::string scheme = read_file(konsole_scheme_path(env, name_of(n))).value_or("");
    EXPECT_EQ(ini_value(scheme, "Background", "Color"), "35,38,39");
    EXPECT_EQ(ini_value(scheme, "General", "Wallpaper"), konsole_picture_path(env, name_of(n)));
    EXPECT_EQ(read_file(konsole_picture_path(env, name_of(n))),
              std::string({'P', static_cast<char>(n)}));
  }
  EXPECT_NE(name_of(1), name_of(2));
  // A file that is not what its name says is written again.
  write_file(konsole_picture_path(env, name_of(1)), "torn");
  ASSERT_TRUE(show(1));
  EXPECT_EQ(read_file(konsole_picture_path(env, name_of(1))), std::string({'P', 1}));

  // One picture more than are kept: the oldest goes, with its picture; 1 was shown again after
  // 2, so 2 is the oldest.
  const int pictures = static_cast<int>(kept_wallpapers) + 1;
  for (int n = 3; n <= pictures; ++n) ASSERT_TRUE(show(n));
  for (int n = 1; n <= pictures; ++n) {
    SCOPED_TRACE(n);
    const bool kept = n != 2;
    EXPECT_EQ(std::filesystem::exists(konsole_scheme_path(env, name_of(n))), kept);
    EXPECT_EQ(std::filesystem::exists(konsole_picture_path(env, name_of(n))), kept);
  }
  EXPECT_EQ(read_file(dir.file("data/konsole/mok-wallpaper-mine.colorscheme")), "the user's");
  EXPECT_TRUE(std::filesystem::exists(dir.file("system/konsole/Breeze.colorscheme")));

  EXPECT_EQ(konsole_remove_wallpaper(*setup), "\x1b]50;ColorScheme=Breeze\a");

  // Nothing is left half-written beside the files.
  for (const auto& folder : {dir.file("state/mok"), dir.file("data/konsole")}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}

TEST_F(KonsoleWallpaper, AFolderThatCannotBeWrittenGivesNoSwitch) {
  const std::optional<konsole_setup> setup = find_konsole_setup(env);
  ASSERT_TRUE(setup);
  // The state folder's place is taken by a file: no picture, so no scheme and no switch that
  // could name one.
  std::filesystem::create_directories(dir.file("state"));
  write_file(dir.file("state/mok"), "a file");
  EXPECT_FALSE(konsole_show_wallpaper(env, *setup, {1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("data/konsole/") +
                                       konsole_scheme_name(breeze, {1, 2, 3}) + ".colorscheme"));
}

// A scheme's name goes to the terminal inside the switch: one in which the terminal would read
// a control (a C1 as UTF-8 or as a raw byte) is not used, and Breeze is switched to instead.
TEST_F(KonsoleWallpaper, ASchemeNameWithAControlIsNotUsed) {
  struct test_case {
    const char* name;
    locale_charset charset;
    bool used;
  };
  const test_case cases[] = {
      {"Mine\xc2\x9b", locale_charset::utf8, false},
      {"Mine\xc2\x80", locale_charset::utf8, false},
      {"Mine\x9b", locale_charset::utf8, false},
      {"Mine\x9b", locale_charset::single_byte, false},
      {"Caf\xc3\xa9", locale_charset::utf8, true},
      {"Mine\x81\x40", locale_charset::shift_jis, true},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.name)));
    write_file(dir.file("data/konsole/") + c.name + ".colorscheme", "[Background]\nColor=1,2,3\n");
    use_profile(std::string("[Appearance]\nColorScheme=") + c.name + "\n");
    const std::optional<konsole_setup> setup = find_konsole_setup(env, c.charset);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->user_scheme_name, c.used ? c.name : "Breeze");
    EXPECT_EQ(konsole_remove_wallpaper(*setup),
              "\x1b]50;ColorScheme=" + std::string(c.used ? c.name : "Breeze") + "\a");
  }
}

// Runs one after another or at once (tabs opened together) each switch to a scheme of their own:
// none is pruned within its grace period, however many there are, so Konsole finds each one it
// is told to read.  Once they are old, a run prunes them to the newest kept, and takes pictures
// without a scheme and the temporary files of runs killed outright.
TEST_F(KonsoleWallpaper, NoSchemeIsPrunedWhileATabMayStillReadIt) {
  const std::optional<konsole_setup> setup = find_konsole_setup(env);
  ASSERT_TRUE(setup);
  const auto png = [](int n) { return std::vector<uint8_t>{'P', static_cast<uint8_t>(n)}; };
  const auto name_of = [&](int n) { return konsole_scheme_name(breeze, png(n)); };
  const int runs = static_cast<int>(kept_wallpapers) + 4;
  for (int n = 1; n <= runs; ++n) {
    ASSERT_EQ(konsole_show_wallpaper(env, *setup, png(n)),
              "\x1b]50;ColorScheme=" + name_of(n) + "\a");
  }
  for (int n = 1; n <= runs; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(std::filesystem::exists(konsole_scheme_path(env, name_of(n))));
    EXPECT_TRUE(std::filesystem::exists(konsole_picture_path(env, name_of(n))));
  }

  // An hour later, in order; and what killed runs left: a picture alone, old and new, and
  // temporary files in both folders.
  const auto age = [](const std::string& path, int seconds_ago) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
  };
  for (int n = 1; n <= runs; ++n) {
    age(konsole_scheme_path(env, name_of(n)), 3600 - n);
    age(konsole_picture_path(env, name_of(n)), 3600 - n);
  }
  const std::string old_alone = konsole_picture_path(env, name_of(100));
  const std::string new_alone = konsole_picture_path(env, name_of(101));
  const std::string scheme_temporary = dir.file("data/konsole/.mok-scheme.Ab12Cd");
  const std::string picture_temporary = dir.file("state/mok/konsole/.mok-picture.Ab12Cd");
  for (const std::string& path : {old_alone, new_alone, scheme_temporary, picture_temporary}) {
    write_file(path, "");
    if (path != new_alone) age(path, 3600);
  }
  ASSERT_TRUE(konsole_show_wallpaper(env, *setup, png(runs + 1)));
  for (int n = 1; n <= runs + 1; ++n) {
    SCOPED_TRACE(n);
    const bool kept = n > runs + 1 - static_cast<int>(kept_wallpapers);
    EXPECT_EQ(std::filesystem::exists(konsole_scheme_path(env, name_of(n))), kept);
    EXPECT_EQ(std::filesystem::exists(konsole_picture_path(env, name_of(n))), kept);
  }
  EXPECT_FALSE(std::filesystem::exists(old_alone));
  EXPECT_TRUE(std::filesystem::exists(new_alone));
  EXPECT_FALSE(std::filesystem::exists(scheme_temporary));
  EXPECT_FALSE(std::filesystem::exists(picture_temporary));
}

}  // namespace
}  // namespace mok
