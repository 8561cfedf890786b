/*
 * Tests the wallpaper scheme at two levels: the first tests hand strings to the parsing,
 * scheme-building and record functions, and the KonsoleWallpaper fixture runs the file-writing
 * side in a temporary folder tree. The fixture aims each folder of its environment into that tree,
 * so lookup, writing and the record use real files without touching the user's settings. In the
 * tests that show and remove pictures the order of calls matters: each call reads the record the
 * one before it left, and that decides the next name.
 */
#include "platform/konsole_scheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "mok_process.h"
#include "platform/konsole_wallpaper.h"

namespace mok {
namespace {

using testing::read_file;
using testing::temp_dir;
using testing::write_file;

// The groups [Appearance] and [Appearance][Extra] begin alike and both hold ColorScheme. Matching
// only the start of a group's name would, with the last value winning, give Nested where Solarized
// is expected.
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
  // A nested group is asked for by the text between its outermost brackets, so the inner "][" is
  // part of the name.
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
    // Compares optionals, so a key that is absent has to give nullopt and not an empty string.
    EXPECT_EQ(ini_value(text, c.group, c.key), c.value);
  }
}

// The limit counts bytes: 200 pass and 201 do not. The name with an omega guards a trap of signed
// char, where bytes above 0x7F are negative and a bare "below 0x20" test would take them for
// control bytes.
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
  // x is the margin plus 3 where the strip is on, y the margin alone: 1 + 3 = 4 and 1 by default,
  // 0 + 3 = 3 and 0 without a margin. A value that makes no sense leaves the default instead of
  // being clamped, so -3 and 99999 both give (4, 1) again.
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
    // The name is checked while the profile is read, so "../../x" does not reach p.scheme and the
    // fallback stays.
    EXPECT_EQ(p.scheme, c.scheme);
    EXPECT_EQ(cell_offset(p).x, c.x);
    EXPECT_EQ(cell_offset(p).y, c.y);
    EXPECT_EQ(p.centred, c.centred);
  }
}

TEST(KonsoleScheme, TheCopyKeepsTheUsersColoursAndSetsTheWallpaper) {
  // [General] stands between two other groups and the last line has no newline, so the copy must
  // keep what lies on both sides of the group it edits, down to an unfinished line.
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
  // ini_value gives the last value, so a user's line left above mok's would pass the checks before
  // this one. Searching the raw text shows that it is gone.
  EXPECT_EQ(copy->find("own.png"), std::string::npos) << *copy;
  EXPECT_EQ(copy->find("Tile"), std::string::npos) << "the user's fill style, which would scale";
  EXPECT_EQ(copy->find("Black on White"), std::string::npos) << "named as mok's in the list";

  // A path the format would read otherwise is not written.
  for (const char* path : {"", "relative/p.png", "/a\nWallpaper=/b.png", "/a\\n.png", "/a.png "}) {
    SCOPED_TRACE(path);
    // Each path fails for its own reason: empty, relative, a newline that would begin a second
    // Wallpaper line, a backslash the format reads as an escape, and a trailing space that
    // trimming would lose.
    EXPECT_FALSE(wallpaper_scheme(user, path));
  }
}

TEST(KonsoleScheme, TheRecordSaysWhichSchemeEachSessionShows) {
  const std::string a = konsole_session_key(":1.5", "/Sessions/1");
  const std::string b = konsole_session_key(":1.5", "/Sessions/2");
  EXPECT_EQ(a, ":1.5/Sessions/1");
  EXPECT_EQ(konsole_session_key("", "/Sessions/1"), "-");
  // The newline would add a record line speaking for session 2, and the space in the next case
  // would blur where the key ends and the index begins. Both give "-".
  EXPECT_EQ(konsole_session_key(":1.5", "/Sessions/1\n:1.5/Sessions/2 0"), "-");
  EXPECT_EQ(konsole_session_key(":1 5", "/S"), "-");

  std::string records = with_shown_scheme("", a, 0);
  records = with_shown_scheme(records, b, 1);
  EXPECT_EQ(shown_scheme(records, a), 0);
  EXPECT_EQ(shown_scheme(records, b), 1);
  // The record now reads b 1, a 0. The update has to drop a's old line as well as put the new one
  // on top, or the session would have two answers.
  records = with_shown_scheme(records, a, 1);
  EXPECT_EQ(records, a + " 1\n" + b + " 1\n") << "one line a session, the newest first";
  records = with_shown_scheme(records, b, -1);
  EXPECT_EQ(shown_scheme(records, b), -1);
  // The key of a, which begins with ":1.5", is still recorded with index 1, so a search by prefix
  // would answer 1 here.
  EXPECT_EQ(shown_scheme(records, ":1.5"), -1) << "a key's prefix is no key";

  // Lines mok did not write are dropped; the record keeps the newest 64 sessions.
  records = "garbage\n x 0\nk 7\n" + a + " 1\n";
  // Each pass puts its session on top, so the record ends with :1.69 first. Of the 70 only :1.6 to
  // :1.69 fit in 64 lines, which makes :1.5 the newest one pushed out.
  for (int i = 0; i < 70; ++i) records = with_shown_scheme(records, ":1." + std::to_string(i), 0);
  EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 64);
  EXPECT_EQ(shown_scheme(records, ":1.69"), 0);
  EXPECT_EQ(shown_scheme(records, ":1.5"), -1);
  EXPECT_EQ(records.find("garbage"), std::string::npos);
}

// The files: the user's scheme found through konsolerc and the profile, mok's written beside it.
class KonsoleWallpaper : public ::testing::Test {
 protected:
  // Breeze is put in the system folder alone, so finding it shows that the search goes on past the
  // user's folder. The state folder is not made here: the first write has to create it.
  void SetUp() override {
    env.config_home = dir.file("config");
    env.data_home = dir.file("data");
    env.data_dirs = {dir.file("system")};
    env.state_folder = dir.file("state/mok");
    env.dbus_service = ":1.0";
    env.dbus_session = "/Sessions/1";
    std::filesystem::create_directories(dir.file("config"));
    std::filesystem::create_directories(dir.file("data/konsole"));
    std::filesystem::create_directories(dir.file("system/konsole"));
    write_file(dir.file("system/konsole/Breeze.colorscheme"), breeze);
  }
  // Both files are needed: konsolerc only names the profile, and where the profile's text is not
  // found the built-in defaults apply.
  void use_profile(const std::string& profile) {
    write_file(dir.file("config/konsolerc"), "[Desktop Entry]\nDefaultProfile=Mine.profile\n");
    write_file(dir.file("data/konsole/Mine.profile"), profile);
  }

  const std::string breeze = "[Background]\nColor=35,38,39\n[General]\nDescription=Breeze\n";
  temp_dir dir;
  // Tests copy this and change one field, to stand for a second session or to take a folder away.
  konsole_env env;
};

TEST_F(KonsoleWallpaper, TheDefaultProfilesSchemeElseBreeze) {
  const std::string mine = "[Background]\nColor=1,2,3\n";
  write_file(dir.file("data/konsole/Mine.colorscheme"), mine);
  struct test_case {
    const char* name;
    const char* profile;  // nullptr: no konsolerc
    // nullopt: no setup at all is expected.
    std::optional<std::string> scheme;
  };
  const test_case cases[] = {
      {"no konsolerc", nullptr, "Breeze"},
      {"the profile's scheme", "[Appearance]\nColorScheme=Mine\n", "Mine"},
      {"a scheme whose file is missing", "[Appearance]\nColorScheme=Gone\n", "Breeze"},
      {"one of mok's own", "[Appearance]\nColorScheme=mok-wallpaper-b\n", "Breeze"},
      {"cells centred in the window", "[General]\nTerminalCenter=true\n", std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the konsolerc of the case before, so that no case depends on the order. Removing
    // a file that is not there only returns false.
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
  // Breeze could still be read from the system folder, but mok's own scheme is written under
  // data_home.
  no_data.data_home.clear();
  EXPECT_FALSE(find_konsole_setup(no_data));
  konsole_env no_state = env;
  no_state.state_folder.clear();
  EXPECT_FALSE(find_konsole_setup(no_state));
  // Mine.colorscheme is still there, but without a konsolerc nothing names it.
  std::filesystem::remove(dir.file("system/konsole/Breeze.colorscheme"));
  std::filesystem::remove(dir.file("config/konsolerc"));
  EXPECT_FALSE(find_konsole_setup(env));
}

// Konsole reads a scheme again only when the name switched to is not the one the tab shows: each
// session alternates, whatever another session did in between.
TEST_F(KonsoleWallpaper, EachSessionAlternatesItsTwoNames) {
  const std::optional<konsole_setup> setup = find_konsole_setup(env);
  ASSERT_TRUE(setup);
  // The same folders and so the same record, but a line of its own in it.
  konsole_env other = env;
  other.dbus_session = "/Sessions/2";
  const auto show = [&](const konsole_env& e, const std::string& png) {
    return konsole_show_wallpaper(e, *setup, std::vector<uint8_t>(png.begin(), png.end()));
  };
  // Session 1 has no line yet and takes a; session 2 has none either and takes a too. Session 1
  // then goes to b and back to a, unmoved by what session 2 did.
  EXPECT_EQ(show(env, "first"), "\x1b]50;ColorScheme=mok-wallpaper-a\a");
  EXPECT_EQ(show(other, "second"), "\x1b]50;ColorScheme=mok-wallpaper-a\a");
  EXPECT_EQ(show(env, "third"), "\x1b]50;ColorScheme=mok-wallpaper-b\a");
  EXPECT_EQ(show(env, "fourth"), "\x1b]50;ColorScheme=mok-wallpaper-a\a");
  // Name a was written by first, second and fourth in turn, b by third alone; each file holds the
  // last picture given under its name.
  EXPECT_EQ(read_file(konsole_picture_path(env, 0)), "fourth");
  EXPECT_EQ(read_file(konsole_picture_path(env, 1)), "third");
  const std::string scheme = read_file(konsole_scheme_path(env, 1)).value_or("");
  EXPECT_EQ(ini_value(scheme, "Background", "Color"), "35,38,39");
  EXPECT_EQ(ini_value(scheme, "General", "Wallpaper"), konsole_picture_path(env, 1));

  // Back to the user's own scheme; the next picture may take either name.
  EXPECT_EQ(konsole_remove_wallpaper(env, *setup), "\x1b]50;ColorScheme=Breeze\a");
  EXPECT_EQ(shown_scheme(read_file(konsole_record_path(env)).value_or(""), ":1.0/Sessions/1"), -1);
  // Session 2 last showed a, and the removal in session 1 left its line alone, so b comes next.
  EXPECT_EQ(show(other, "fifth"), "\x1b]50;ColorScheme=mok-wallpaper-b\a");

  // Nothing is left half-written or beside the files.
  for (const auto& folder : {dir.file("state/mok"), dir.file("data/konsole")}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Temporary files are named ".mok-...", so a leading dot marks one left behind.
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
  // mkdir reports EEXIST for a file as it does for a folder, so only the folder check after it can
  // refuse this.
  write_file(dir.file("state/mok"), "a file");
  EXPECT_FALSE(konsole_show_wallpaper(env, *setup, {1, 2, 3}));
  // The picture is written before the scheme, so its failure must leave no scheme.
  EXPECT_FALSE(std::filesystem::exists(konsole_scheme_path(env, 0)));
  EXPECT_FALSE(std::filesystem::exists(konsole_scheme_path(env, 1)));
}

}  // namespace
}  // namespace mok
