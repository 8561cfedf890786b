/*
 * Feeds literal argument lists and configuration text to kitty's two settings readers, so neither
 * test needs a running kitty or a file on disk. Both readers give an optional for the placement,
 * and the tests compare it whole: an empty one, where nothing usable was said, is kept apart from
 * false, which means top-left.
 */
#include "terminal/kitty_config.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

TEST(KittyConfig, TheCommandLine) {
  struct test_case {
    std::vector<std::string> args;
    std::optional<bool> centred;
    std::vector<std::string> files;
    // False once an argument names a configuration, even NONE, which adds nothing to files; an
    // empty list alone therefore does not mean kitty's own file is read.
    bool default_config;
  };
  const test_case cases[] = {
      {{"kitty"}, std::nullopt, {}, true},
      {{"kitty", "-o", "placement_strategy=top-left"}, false, {}, true},
      {{"kitty", "--override", "placement_strategy=center", "-o", "placement_strategy=top-left"},
       false,
       {},
       true},
      {{"kitty", "-oplacement_strategy=top-left"}, false, {}, true},
      {{"kitty", "--override=placement_strategy=center"}, true, {}, true},
      {{"kitty", "-o", "placement_strategy=sideways"}, std::nullopt, {}, true},
      {{"kitty", "--config", "NONE", "-o", "font_size=12"}, std::nullopt, {}, false},
      {{"kitty", "-c", "a.conf", "--config=/b.conf"}, std::nullopt, {"a.conf", "/b.conf"}, false},
      // The program kitty runs ends kitty's options; a value is no program.
      {{"kitty", "--title", "vim", "sh", "-o", "placement_strategy=top-left"},
       std::nullopt,
       {},
       true},
      {{"kitty", "--", "-o", "placement_strategy=top-left"}, std::nullopt, {}, true},
      {{"kitty", "-o"}, std::nullopt, {}, true},
  };
  for (const test_case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const kitty_arguments a = read_kitty_arguments(c.args);
    EXPECT_EQ(a.centred, c.centred);
    EXPECT_EQ(a.config_files, c.files);
    EXPECT_EQ(a.default_config, c.default_config);
  }
}

TEST(KittyConfig, TheConfigurationText) {
  // The top-left line, with blanks around it and a carriage return, has to survive the two lines
  // after it: a longer key that merely starts with the same word, and the key with no value.
  // Neither may set or reset the result.
  const kitty_conf c = read_kitty_conf(
      "# placement_strategy top-left\n"
      "font_size 12\n"
      "  placement_strategy   top-left  \r\n"
      "include colours.conf\n"
      "placement_strategyx center\n"
      "placement_strategy\n");
  EXPECT_EQ(c.centred, false);
  EXPECT_EQ(c.includes, std::vector<std::string>{"colours.conf"});
  EXPECT_EQ(read_kitty_conf("placement_strategy top-left\nplacement_strategy center").centred, true)
      << "the last line wins";
  EXPECT_EQ(read_kitty_conf("").centred, std::nullopt);
}

}  // namespace
}  // namespace mok
