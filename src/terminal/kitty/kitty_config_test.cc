/*
 * Checks how kitty's settings are worked out from its command line, its environment and its
 * configuration files. The first tests hand text straight to read_kitty_arguments,
 * read_kitty_conf_line and expand_kitty_path. The later ones lay out a process and its files in a
 * temporary folder with fake_kitty_process, whose placement() writes cmdline and environ and then
 * calls read_kitty_configuration. Configuration files have to be written before placement(), as
 * that call does the reading. With nothing set the layout comes out centred, so many cases use a
 * top-left line as the mark that a text was read.
 */
#include "terminal/kitty/kitty_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "temp_dir.h"

namespace mok {
namespace {

// Each row is a whole argument list, the program's name first. Options may stand apart from their
// value or be joined to it, as in "-o x", "-ox", "--override x" and "--override=x".
TEST(KittyConfig, TheCommandLine) {
  struct test_case {
    std::vector<std::string> args;
    // Nothing here means that no override was accepted, which is not the same as false: "sideways"
    // is refused and must leave the setting to the files.
    std::optional<bool> centred;
    // The names just as given and in order, "NONE" included; what they mean is left to the later
    // reading.
    std::vector<std::string> files;
  };
  const test_case cases[] = {
      {{"kitty"}, std::nullopt, {}},
      {{"kitty", "-o", "placement_strategy=top-left"}, false, {}},
      {{"kitty", "--override", "placement_strategy=center", "-o", "placement_strategy=top-left"},
       false,
       {}},
      {{"kitty", "-oplacement_strategy=top-left"}, false, {}},
      {{"kitty", "--override=placement_strategy=center"}, true, {}},
      {{"kitty", "-o", "placement_strategy=sideways"}, std::nullopt, {}},
      {{"kitty", "--config", "NONE", "-o", "font_size=12"}, std::nullopt, {"NONE"}},
      {{"kitty", "-c", "a.conf", "--config=/b.conf"}, std::nullopt, {"a.conf", "/b.conf"}},
      // The program kitty runs ends kitty's options; a value is no program.
      {{"kitty", "--title", "vim", "sh", "-o", "placement_strategy=top-left"}, std::nullopt, {}},
      {{"kitty", "--", "-o", "placement_strategy=top-left"}, std::nullopt, {}},
      {{"kitty", "-o"}, std::nullopt, {}},
      {{"kitty", "-o", " placement_strategy \t= top-left"}, false, {}},
  };
  for (const test_case& c : cases) {
    std::string line;
    // The arguments joined by blanks, only to name the failing row in the trace.
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const kitty_arguments a = read_kitty_arguments(c.args);
    EXPECT_EQ(a.overrides.centred, c.centred);
    EXPECT_EQ(a.config_files, c.files);
  }
}

// The overrides of the tab bar's settings, each the last one given, over every file.
TEST(KittyConfig, TheCommandLinesTabBar) {
  // Later overrides replace earlier ones, but only if their value is accepted: min_tabs is given
  // as 1 and then as x, and stays 1. The style goes from hidden to fade, so hidden ends as false
  // rather than unset. "tab_bar_min_tabs 1" shows that a blank separates name and value as well as
  // "=" does.
  const kitty_arguments a =
      read_kitty_arguments({"kitty", "-o", "tab_bar_edge=top", "-o", "tab_bar_min_tabs 1", "-o",
                            "tab_bar_style=hidden", "-o", "tab_bar_style=fade", "-o",
                            "tab_bar_margin_height=1.5 2", "-o", "tab_bar_min_tabs=x"});
  EXPECT_EQ(a.overrides.tab_bar_top, true);
  EXPECT_EQ(a.overrides.tab_bar_min_tabs, 1);
  EXPECT_EQ(a.overrides.tab_bar_hidden, false);
  EXPECT_EQ(a.overrides.tab_bar_margin_height, (std::pair<double, double>{1.5, 2}));
  // A setting that no override names stays unset, so that a file can still decide it.
  EXPECT_EQ(a.overrides.centred, std::nullopt);
}

// One line at a time, with no file behind it. A line that is refused comes back as kind::other
// with no setting, the same as a line about something else, so a caller going through a file just
// passes over it.
TEST(KittyConfig, TheConfigurationLines) {
  using kind = kitty_conf_line::kind;
  // What each line sets, as kitty 0.26.5 reads its value.
  const auto centred = [](bool c) {
    // This helper and those below it start from default settings and fill in one field, so a row's
    // comparison also fails if the line set anything else.
    kitty_settings s;
    s.centred = c;
    return s;
  };
  const auto top = [](bool t) {
    kitty_settings s;
    s.tab_bar_top = t;
    return s;
  };
  const auto hidden = [](bool h) {
    kitty_settings s;
    s.tab_bar_hidden = h;
    return s;
  };
  const auto min_tabs = [](int n) {
    kitty_settings s;
    s.tab_bar_min_tabs = n;
    return s;
  };
  const auto margins = [](double outer, double inner) {
    kitty_settings s;
    s.tab_bar_margin_height = std::pair<double, double>{outer, inner};
    return s;
  };
  const auto foreground = [](kitty_colour c) {
    kitty_settings s;
    s.foreground = c;
    return s;
  };
  struct test_case {
    const char* line;
    kind what;
    // Stays default-built for includes and for lines that set nothing.
    kitty_settings setting;
    // The pattern or path of an include line with the blanks around it gone, and "" for the other
    // kinds.
    const char* value;
  };
  // Numbers are brought into range rather than refused: min_tabs 0 and -4 both give 1, and the
  // margins "-1 .5e1" give 0 and 5. Text that is no number is refused, as "two", "2.0" for a whole
  // number and "1,5" are. Letter case is ignored for the placement and the edge but not for the
  // style. Unlike on the command line, "=" does not separate name from value here.
  const test_case cases[] = {
      {"placement_strategy top-left", kind::setting, centred(false), ""},
      {"  placement_strategy \t TOP-Left  \r", kind::setting, centred(false), ""},
      {"placement_strategy center", kind::setting, centred(true), ""},
      {"# placement_strategy top-left", kind::other, {}, ""},
      {"placement_strategyx center", kind::other, {}, ""},
      {"placement_strategy sideways", kind::other, {}, ""},
      {"placement_strategy", kind::other, {}, ""},
      {"placement_strategy=top-left", kind::other, {}, ""},
      {"tab_bar_edge top", kind::setting, top(true), ""},
      {"tab_bar_edge Top", kind::setting, top(true), ""},
      {"tab_bar_edge bottom", kind::setting, top(false), ""},
      {"tab_bar_edge left", kind::setting, top(false), ""},  // anything else is the bottom
      {"tab_bar_style hidden", kind::setting, hidden(true), ""},
      {"tab_bar_style powerline", kind::setting, hidden(false), ""},
      {"tab_bar_style Hidden", kind::other, {}, ""},  // no style: refused
      {"tab_bar_min_tabs 1", kind::setting, min_tabs(1), ""},
      {"tab_bar_min_tabs +3", kind::setting, min_tabs(3), ""},
      {"tab_bar_min_tabs 0", kind::setting, min_tabs(1), ""},
      {"tab_bar_min_tabs -4", kind::setting, min_tabs(1), ""},
      {"tab_bar_min_tabs two", kind::other, {}, ""},
      {"tab_bar_min_tabs 2.0", kind::other, {}, ""},
      {"tab_bar_margin_height 1.5 2", kind::setting, margins(1.5, 2), ""},
      {"tab_bar_margin_height -1 .5e1", kind::setting, margins(0, 5), ""},
      {"tab_bar_margin_height 3", kind::setting, margins(0, 0), ""},  // one number: 0 0
      {"tab_bar_margin_height 1 2 3", kind::other, {}, ""},
      {"tab_bar_margin_height 1 x", kind::other, {}, ""},
      {"tab_bar_margin_height 1,5 2", kind::other, {}, ""},
      {"include  colours.conf ", kind::include, {}, "colours.conf"},
      {"globinclude themes/*.conf", kind::globinclude, {}, "themes/*.conf"},
      {"envinclude KITTY_CONF_*", kind::envinclude, {}, "KITTY_CONF_*"},
      {"foreground #222222", kind::setting,
       foreground({kitty_colour::kind::colour, {0x22, 0x22, 0x22}}), ""},
      {"foreground   rgb:ff/0/0 ", kind::setting,
       foreground({kitty_colour::kind::colour, {0xff, 0, 0}}), ""},
      {"foreground white", kind::setting, foreground({kitty_colour::kind::unknown, {}}), ""},
      {"foreground #12345", kind::other, {}, ""},  // refused
      {"foregroundx #222222", kind::other, {}, ""},
      {"selection_foreground #222222", kind::other, {}, ""},
      {"font_size 12", kind::other, {}, ""},
  };
  for (const test_case& c : cases) {
    const kitty_conf_line line = read_kitty_conf_line(c.line);
    EXPECT_EQ(line.what, c.what) << c.line;
    // The settings are compared as a whole, so a field set by mistake fails the row too.
    EXPECT_TRUE(line.setting == c.setting) << c.line;
    EXPECT_EQ(line.value, c.value) << c.line;
  }
}

TEST(KittyConfig, IncludePathsExpandAsKittyExpandsThem) {
  // HOME ends in a slash on purpose: "~/a.conf" must give one slash, not two, while "$HOME~" puts
  // the value in as it stands and keeps it. ODD holds text that looks like a variable, and EMPTY
  // is set but empty, which differs from UNSET.
  const std::map<std::string, std::string> env = {
      {"HOME", "/home/u/"}, {"DIR", "/etc/k"}, {"ODD", "$DIR"}, {"EMPTY", ""}};
  // A name runs as far as it can, so "$DIRx" asks for DIRx, which is not set, and stays as
  // written. A "~" counts only at the start. The "~root" row looks up a real user and needs a
  // machine where root's home is /root.
  const std::pair<const char*, const char*> cases[] = {
      {"~/a.conf", "/home/u/a.conf"},
      {"~", "/home/u"},
      {"${DIR}/a.conf", "/etc/k/a.conf"},
      {"$DIR/a.conf", "/etc/k/a.conf"},
      {"$DIRx/a.conf", "$DIRx/a.conf"},
      {"$UNSET/${UNSET}/a", "$UNSET/${UNSET}/a"},
      {"${DIR/a", "${DIR/a"},
      {"$ODD", "$DIR"},  // a value is not expanded again
      {"a$EMPTY.conf", "a.conf"},
      {"$", "$"},
      {"x/~/y", "x/~/y"},
      {"~root/a", "/root/a"},
      {"~no-such-user-here/a", "~no-such-user-here/a"},
      {"$HOME~", "/home/u/~"},
  };
  // The environment is passed in, so the variables the test itself runs with play no part in these
  // rows.
  for (const auto& [value, expanded] : cases) {
    EXPECT_EQ(expand_kitty_path(value, env), expanded) << value;
  }
}

// A kitty's /proc folder played by a folder of files: cmdline and environ, and cwd a link to a
// folder of its own.  "@" in what is written stands for the test's folder.
class fake_kitty_process {
 public:
  // "work" is the folder kitty was started in; relative --config names and a relative
  // KITTY_CONFIG_DIRECTORY are found through the cwd link. The link must exist before placement()
  // is called.
  fake_kitty_process() {
    ::mkdir(dir_.file("proc").c_str(), 0700);
    ::mkdir(dir_.file("work").c_str(), 0700);
    EXPECT_EQ(::symlink(dir_.file("work").c_str(), dir_.file("proc/cwd").c_str()), 0);
  }
  // The search goes on after the text put in, so an "@" in the folder's own path is not replaced
  // again. For "HOME=@/home" and a path of 10 characters, the "@" is at 5 and the search resumes
  // at 15.
  std::string at(std::string text) const {
    for (std::size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i)) {
      text.replace(i, 1, dir_.path());
      i += dir_.path().size();
    }
    return text;
  }
  // A file, with the folders it needs.
  void write(const std::string& name, const std::string& text) const {
    // Makes each parent in turn: for "home/.config/kitty/kitty.conf" that is home, home/.config
    // and home/.config/kitty. mkdir fails on one that is already there, and that is ignored, so
    // several files can share a folder.
    for (std::size_t s = name.find('/'); s != std::string::npos; s = name.find('/', s + 1)) {
      ::mkdir(dir_.file(name.substr(0, s)).c_str(), 0700);
    }
    testing::write_file(dir_.file(name), at(text));
  }
  // Writes both process files anew on each call, so one object can be asked again with other
  // arguments over the same configuration files. Empty `args` leave an empty cmdline, which stands
  // for a command line that could not be read.
  kitty_configuration placement(const std::vector<std::string>& args,
                                const std::vector<std::string>& env) const {
    std::string cmdline;
    // Each argument ends in a NUL, the last too, as in a real /proc cmdline. The NUL is added as a
    // character, since one inside a string literal would end the text there.
    for (const std::string& a : args) cmdline += at(a) + '\0';
    // HOME always points into the test's folder, which keeps the configuration of whoever runs the
    // tests out of the results.
    std::string environ = at("HOME=@/home") + '\0';
    for (const std::string& e : env) environ += at(e) + '\0';
    testing::write_file(dir_.file("proc/cmdline"), cmdline);
    testing::write_file(dir_.file("proc/environ"), environ);
    return read_kitty_configuration(dir_.file("proc"), dir_.file("system.conf"));
  }
  const testing::temp_dir& dir() const { return dir_; }

 private:
  testing::temp_dir dir_;
};

// Each case builds its own folder of files and checks two things: the placement that wins, and how
// many files were read to find it. The count catches what the placement alone cannot, such as a
// file read twice or one read when it should have been left alone.
TEST(KittyConfig, WhatKittyReads) {
  const std::string conf = "home/.config/kitty/kitty.conf";
  std::string self_includes;
  // A file naming itself 40 times must still be read once, and the line after all those includes
  // must still count.
  for (int i = 0; i < 40; ++i) self_includes += "include kitty.conf\n";
  struct test_case {
    const char* what;
    // Names are relative to the test's folder, so "system.conf" is the system's file and
    // "work/..." lies in kitty's working folder. An "@" in the text is replaced.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool centred;
    int files_read;  // -1: not looked at
  };
  // Order decides the result. With "include a.conf", then top-left, then "include ./a.conf", where
  // a.conf says center, the last line to count is the center of the second include: the result is
  // centred with 2 files read, as both names lead to one file. NONE drops the --config files named
  // before it and the system's file too, hence 0.
  std::vector<test_case> cases = {
      {"nothing", {}, {"kitty"}, {}, true, 0},
      {"kitty.conf", {{conf, "placement_strategy top-left\n"}}, {"kitty"}, {}, false, 1},
      {"the system's file first",
       {{"system.conf", "placement_strategy top-left"}, {conf, "font_size 9"}},
       {"kitty"},
       {},
       false,
       2},
      {"an override wins",
       {{conf, "placement_strategy center"}},
       {"kitty", "-oplacement_strategy=top-left"},
       {},
       false,
       1},
      {"a variable",
       {{conf, "include ${PARTS}/more.conf\n"}, {"x/more.conf", "placement_strategy top-left"}},
       {"kitty"},
       {"PARTS=@/x"},
       false,
       2},
      {"home",
       {{conf, "include ~/extra.conf\n"}, {"home/extra.conf", "placement_strategy top-left"}},
       {"kitty"},
       {},
       false,
       2},
      {"relative to the file including",
       {{conf, "include sub/a.conf"},
        {"home/.config/kitty/sub/a.conf", "include b.conf"},
        {"home/.config/kitty/sub/b.conf", "placement_strategy top-left"}},
       {"kitty"},
       {},
       false,
       3},
      {"a glob, in order",
       {{conf, "placement_strategy top-left\nglobinclude themes/*.conf"},
        {"home/.config/kitty/themes/a.conf", "placement_strategy top-left"},
        {"home/.config/kitty/themes/b.conf", "placement_strategy center"}},
       {"kitty"},
       {},
       true,
       3},
      {"a glob, the other order",
       {{conf, "globinclude themes/*.conf"},
        {"home/.config/kitty/themes/a.conf", "placement_strategy center"},
        {"home/.config/kitty/themes/b.conf", "placement_strategy top-left"}},
       {"kitty"},
       {},
       false,
       3},
      {"variables' texts",
       {{conf, "envinclude KITTY_CONF_*\n"}},
       {"kitty"},
       {"KITTY_CONF_A=font_size 9\rplacement_strategy top-left", "OTHER=placement_strategy center"},
       false,
       1},
      // kitty takes what such a text includes relative to the configuration folder's parent.
      {"a variable's text including",
       {{conf, "envinclude KITTY_CONF\n"},
        {"home/.config/rel.conf", "placement_strategy top-left"}},
       {"kitty"},
       {"KITTY_CONF=include rel.conf"},
       false,
       2},
      {"a text including itself",
       {{conf, "envinclude KITTY_CONF\n"}},
       {"kitty"},
       {"KITTY_CONF=envinclude KITTY_CONF\nplacement_strategy top-left"},
       false,
       1},
      {"an include counts where it stands",
       {{conf, "include a.conf\nplacement_strategy center"},
        {"home/.config/kitty/a.conf", "placement_strategy top-left"}},
       {"kitty"},
       {},
       true,
       2},
      {"a file included again counts again, read once",
       {{conf, "include a.conf\nplacement_strategy top-left\ninclude ./a.conf\n"},
        {"home/.config/kitty/a.conf", "placement_strategy center"}},
       {"kitty"},
       {},
       true,
       2},
      {"a loop",
       {{conf, "include b.conf\n"},
        {"home/.config/kitty/b.conf", "include kitty.conf\nplacement_strategy top-left"}},
       {"kitty"},
       {},
       false,
       2},
      {"40 self-includes",
       {{conf, self_includes + "placement_strategy top-left"}},
       {"kitty"},
       {},
       false,
       1},
      {"--config relative to kitty's folder",
       {{"work/my.conf", "placement_strategy top-left"}, {conf, "placement_strategy center"}},
       {"kitty", "--config", "my.conf"},
       {},
       false,
       1},
      {"--config above kitty's folder, including beside it",
       {{"up.conf", "include rel.conf"}, {"rel.conf", "placement_strategy top-left"}},
       {"kitty", "--config", "../up.conf"},
       {},
       false,
       2},
      {"--config NONE reads nothing",
       {{"work/my.conf", "placement_strategy top-left"},
        {"system.conf", "placement_strategy top-left"}},
       {"kitty", "--config", "my.conf", "-c", "NONE"},
       {},
       true,
       0},
      {"kitty's standard input is not read", {}, {"kitty", "--config", "-"}, {}, true, 0},
      {"a relative configuration folder",
       {{"work/cfg/kitty.conf", "placement_strategy top-left"}},
       {"kitty"},
       {"KITTY_CONFIG_DIRECTORY=cfg"},
       false,
       1},
      {"a folder is no file",
       {{conf, "include /\ninclude missing.conf\nglobinclude *"}},
       {"kitty"},
       {},
       true,
       1},
  };
  // Each file includes the next twice, 24 deep: each is read once and gone through once.
  test_case diamonds{"diamonds", {}, {"kitty"}, {}, false, 25};
  // Writes kitty.conf for i = 0 and f1 to f23 after it, each naming the next one twice; with f24
  // below that makes 25 files. Following every include afresh would reach f24 2^24 times, over 16
  // million, so a reader without a memory of finished files would seem to hang here.
  for (int i = 0; i < 24; ++i) {
    const std::string next = "f" + std::to_string(i + 1) + ".conf";
    diamonds.files.push_back({i == 0 ? conf : "home/.config/kitty/f" + std::to_string(i) + ".conf",
                              "include " + next + "\ninclude " + next + "\n"});
  }
  // The only file of the chain with a setting, so the result is right only if the chain is
  // followed to its end.
  diamonds.files.push_back({"home/.config/kitty/f24.conf", "placement_strategy top-left"});
  cases.push_back(diamonds);

  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that no file of one case is found by the next.
    const fake_kitty_process kitty;
    for (const auto& [name, text] : c.files) kitty.write(name, text);
    const kitty_configuration p = kitty.placement(c.args, c.env);
    EXPECT_EQ(p.layout.centred, c.centred);
    if (c.files_read >= 0) {
      EXPECT_EQ(p.files_read, static_cast<std::size_t>(c.files_read));
    }
  }
}

// The tab bar's settings as the placement's are read: the last line of each wins, an include
// where it stands, the command line over every file.
TEST(KittyConfig, TheTabBarAsKittyReadsIt) {
  // The three readings below use the same two files and differ only in the command line.
  const std::string conf = "home/.config/kitty/kitty.conf";
  const fake_kitty_process kitty;
  kitty.write(conf,
              "tab_bar_edge top\ntab_bar_min_tabs 3\ninclude bar.conf\ntab_bar_style powerline\n");
  kitty.write("home/.config/kitty/bar.conf",
              "tab_bar_min_tabs 1\ntab_bar_style hidden\ntab_bar_margin_height 3 1.5\n");
  // min_tabs goes from 3 to 1 at the include, which stands after it. The style is hidden in the
  // include and powerline after it, so the bar is shown. Nothing names the placement, so it stays
  // centred.
  kitty_layout l = kitty.placement({"kitty"}, {}).layout;
  EXPECT_TRUE(l.centred);
  EXPECT_TRUE(l.tab_bar_top);
  EXPECT_EQ(l.tab_bar_min_tabs, 1);
  EXPECT_FALSE(l.tab_bar_hidden) << "the line after the include is later";
  EXPECT_EQ(l.tab_bar_margin_outer, 3);
  EXPECT_EQ(l.tab_bar_margin_inner, 1.5);

  l = kitty.placement({"kitty", "-o", "tab_bar_edge=bottom", "-o", "tab_bar_min_tabs=2"}, {})
          .layout;
  EXPECT_FALSE(l.tab_bar_top);
  EXPECT_EQ(l.tab_bar_min_tabs, 2);
  EXPECT_EQ(l.tab_bar_margin_outer, 3) << "what the command line leaves, the files set";

  // With no file read, the defaults remain: the bar at the bottom, from 2 tabs on, shown and
  // without margins.
  l = kitty.placement({"kitty", "--config", "NONE"}, {}).layout;
  EXPECT_FALSE(l.tab_bar_top);
  EXPECT_EQ(l.tab_bar_min_tabs, 2);
  EXPECT_FALSE(l.tab_bar_hidden);
  EXPECT_EQ(l.tab_bar_margin_outer, 0);
}

// The text colour read as the placement is: kitty's default where nothing sets it, the last line
// of the files (a theme's include where it stands) under the command line's last override; a
// value kitty refuses sets nothing, one mok cannot tell leaves the colour unknown.
TEST(KittyConfig, TheForegroundAsKittyReadsIt) {
  const std::string conf = "home/.config/kitty/kitty.conf";
  const std::string theme = "home/.config/kitty/current-theme.conf";
  // `theirs` is the colour of the theme file written below, so that seeing it proves the include
  // was followed.
  const rgb8 dark{0x22, 0x22, 0x22}, red{0xff, 0, 0}, theirs{0x4c, 0x4f, 0x69};
  // What `kitty +kitten themes` leaves: its file, and a block in kitty.conf that includes it.
  const std::string themed =
      "foreground #222222\n# BEGIN_KITTY_THEME\n# Catppuccin-Latte\n"
      "include current-theme.conf\n# END_KITTY_THEME\n";
  struct test_case {
    const char* what;
    std::string conf;  // kitty.conf, "" for none
    std::vector<std::string> args;
    // Nothing here means the colour is unknown, which differs from kitty's default: the default is
    // expected only when it is certain that no line or override set another.
    std::optional<rgb8> foreground;
  };
  // A refused value and an unknown one act differently after #222222: "#12345" leaves the colour
  // dark, while "white" takes it away, since kitty would accept the name. In the last row the
  // command line is empty and might have held an override, so even the theme's colour cannot be
  // relied on.
  const test_case cases[] = {
      {"no file: kitty's default", "", {"kitty"}, kitty_default_foreground},
      {"no line: kitty's default", "font_size 12\n", {"kitty"}, kitty_default_foreground},
      {"kitty.conf's", "foreground #222222\n", {"kitty"}, dark},
      {"the last line", "foreground #ff0000\nforeground #222222\n", {"kitty"}, dark},
      {"a theme's include", themed, {"kitty"}, theirs},
      {"a line after the include", themed + "foreground #ff0000\n", {"kitty"}, red},
      {"a refused value keeps the one before",
       "foreground #222222\nforeground #12345\n",
       {"kitty"},
       dark},
      {"a name is not known", "foreground #222222\nforeground white\n", {"kitty"}, std::nullopt},
      {"a colour after a name", "foreground white\nforeground #222222\n", {"kitty"}, dark},
      {"-o over every file", themed, {"kitty", "-o", "foreground=#ff0000"}, red},
      {"the last -o", "", {"kitty", "-o", "foreground=#ff0000", "-o", "foreground #222222"}, dark},
      {"-o of a name", themed, {"kitty", "-o", "foreground=white"}, std::nullopt},
      {"--config NONE", themed, {"kitty", "--config", "NONE"}, kitty_default_foreground},
      {"--config NONE and -o",
       themed,
       {"kitty", "--config", "NONE", "-o", "foreground=#222222"},
       dark},
      {"a command line that could not be read", themed, {}, std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    const fake_kitty_process kitty;
    // An empty text means no kitty.conf at all, not an empty one.
    if (!c.conf.empty()) kitty.write(conf, c.conf);
    // The theme is there in every case, so rows that expect another colour also show that it is
    // not read unless something includes it.
    kitty.write(theme, "background #eff1f5\nforeground #4c4f69\n");
    EXPECT_EQ(kitty.placement(c.args, {}).foreground, c.foreground);
  }
}

// A terminal and a FIFO named as configuration files hold bytes that are not the reader's: they
// must be neither read nor waited on.
TEST(KittyConfig, NoDeviceOrFifoIsRead) {
  // If any of these bytes were taken as configuration the placement would be top-left, so a
  // centred result shows they were not used.
  const std::string typed = "placement_strategy top-left\n";
  // A pseudo-terminal: what is written to the master becomes input of the terminal opened below.
  // O_NOCTTY keeps it from becoming the test's controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  // grantpt and unlockpt have to come before the terminal's side can be opened.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string tty = ::ptsname(master);
  // Kept open to the end, so the test can set the terminal's mode and count its waiting input.
  const int terminal = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(terminal, 0);
  // Raw mode turns off echo, line editing and character translation, so the number of waiting
  // bytes is the number written.
  termios raw{};
  ::tcgetattr(terminal, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(terminal, TCSANOW, &raw);
  // Typed ahead: waiting in the terminal's input.
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // The write to the master may return before the bytes can be read at the other end, so this
  // waits for them, 10 seconds at most.
  pollfd ready{terminal, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);

  const fake_kitty_process kitty;
  // A FIFO with bytes in it, held open by the test, and one with no writer.
  ASSERT_EQ(::mkfifo(kitty.dir().file("full").c_str(), 0600), 0);
  // A blocking open of this one for reading would wait for a writer that never comes, and the test
  // would hang.
  ASSERT_EQ(::mkfifo(kitty.dir().file("empty").c_str(), 0600), 0);
  // Opened for both reading and writing, which on Linux does not wait for another end and keeps
  // the bytes in the FIFO while the test holds it.
  const int fifo = ::open(kitty.dir().file("full").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const std::string conf = "home/.config/kitty/kitty.conf";
  // Written empty first to make the folders in which the link below is placed.
  kitty.write(conf, "");
  // A link with an ordinary name, which "globinclude *.conf" finds: the name alone does not tell
  // that it leads to a terminal.
  ASSERT_EQ(::symlink(tty.c_str(), kitty.dir().file("home/.config/kitty/tty.conf").c_str()), 0);

  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"kitty", "--config", tty}, ""},
      {{"kitty", "--config", "@/full"}, ""},
      {{"kitty", "--config", "@/empty"}, ""},
      {{"kitty"}, "include " + tty + "\n"},
      {{"kitty"}, "include @/full\ninclude @/empty\n"},
      {{"kitty"}, "globinclude *.conf\nglobinclude ../../../*\n"},
  };
  // Counts the unread bytes without taking them. A failing ioctl leaves -1, which matches neither
  // the 0 nor the full size looked for below.
  const auto waiting = [](int fd) {
    int n = -1;
    ::ioctl(fd, FIONREAD, &n);
    return n;
  };
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(args.back() + " " + text);
    // Each case with the bytes in place, whatever an earlier one did.
    if (waiting(terminal) == 0) {
      ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    }
    // No poll is needed here: what is written to a FIFO can be read at once.
    if (waiting(fifo) == 0) {
      ASSERT_EQ(::write(fifo, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    kitty.write(conf, text);
    const kitty_configuration p = kitty.placement(args, {});
    // The count of bytes below is the stronger check, since bytes could be taken and thrown away
    // with the placement still centred.
    EXPECT_TRUE(p.layout.centred);
    // Still there, each case alone.
    EXPECT_EQ(waiting(terminal), static_cast<int>(typed.size())) << "the terminal's input";
    EXPECT_EQ(waiting(fifo), static_cast<int>(typed.size())) << "the FIFO's bytes";
  }
  ::close(fifo);
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace mok
