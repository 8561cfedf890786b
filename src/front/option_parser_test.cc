/*
 * Runs the parser on hand-built argument lists and compares what the settings record holds
 * afterwards. The tables of option forms take one path: make_list lays out the entries, parse runs
 * parse_options on a fresh record, and describe turns that record into a short text a table row
 * can state. Tests that need more than this text, such as the wrong entry, the count bound, the
 * exact label bytes or the help screen, call parse_options themselves with a console_capture. No
 * state passes from one test to another.
 */
#include "front/option_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "console_capture.h"
#include "front/help_screen.h"
#include "os/run_exit.h"

namespace mok {
namespace {

// A list as the run builds it: entry 0 the program, the arguments from entry 1 on.
arg_list make_list(const std::vector<std::string>& args, const char* entry0 = "mok") {
  // The memcpy below writes no terminator, so the NUL after each argument comes from a new
  // arg_list being all NUL, which InitialStateAndTypes checks. Callers must pass at most 59
  // arguments of at most 255 bytes, so that each has an entry and keeps its NUL.
  arg_list list;
  std::strcpy(list.entry[0], entry0);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::memcpy(list.entry[i + 1], args[i].data(), args[i].size());
  }
  // The program's entry counts too: two arguments give 3, and the parser then visits entries 1 and
  // 2.
  list.count = int16_t(args.size() + 1);
  return list;
}

// One hexadecimal digit per component, as an option spells it: 0, 0, 15 gives "00f". The mask
// keeps the index inside digits, so a component above 15 would show only its low four bits.
std::string rgb(const rgb4& c) {
  const char digits[] = "0123456789abcdef";
  return {digits[c.r & 15], digits[c.g & 15], digits[c.b & 15]};
}

// What a record asks for, in a fixed order, naming only what differs from the initial state.
std::string describe(const layer_settings& s) {
  // The order of the items is that of the calls below, not that of the arguments, so an expected
  // text must follow it: "/8" before "/Y0444" still reads "Y0:444 8".
  std::string out;
  auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
  auto styled = [](const char* letter, int16_t style, const rgb4& c) {
    return letter + std::to_string(style) + ":" + rgb(c);
  };
  auto layer = [&](const char* letter, const std::optional<styled_layer>& l) {
    if (l) add(styled(letter, l->style, l->colour));
  };
  // A marker gives one item, or two when it has a label: column 5, style 1, colour 00f and label
  // ABC read "L5:1:00f L$ABC". An empty label still adds "L$", which tells it from no label at
  // all.
  auto marker = [&](const char* letter, const std::optional<marker_layer>& m) {
    if (!m) return;
    add(letter + std::to_string(m->column) + ":" + styled("", m->style, m->colour));
    if (m->label) add(letter + std::string("$") + m->label->data());
  };
  if (s.param_error) add("error");
  if (s.clear_requested) add("C");
  if (s.background) add("S" + rgb(*s.background));
  layer("F", s.fill);
  layer("X", s.horizontal_rules);
  // 25 and 4 are the initial values, so a row count set to 25 by an option would not show here.
  if (s.row_count != 25) add("G" + std::to_string(s.row_count));
  layer("Y", s.vertical_rules);
  if (s.vrule_spacing != 4) add(std::to_string(s.vrule_spacing));
  marker("L", s.left_marker);
  marker("R", s.right_marker);
  layer("M", s.star_table);
  layer("V", s.stripes);
  return out;
}

// Takes only lists whose parse returns: a well-formed help option that is reached leaves
// parse_options as a run_exit, which nothing here catches. The check on the output holds for
// malformed options as well, since the parser only records the error and leaves the printing to
// its caller.
std::string parse(const std::vector<std::string>& args) {
  console_capture out;
  const arg_list list = make_list(args);
  layer_settings s;
  parse_options(list, s, out.con());
  EXPECT_EQ(out.text(), "") << "the parse printed something";
  return describe(s);
}

TEST(LayerSettings, InitialStateAndTypes) {
  const layer_settings s;
  EXPECT_EQ(describe(s), "");
  EXPECT_FALSE(s.param_error);
  EXPECT_FALSE(s.wrong);
  EXPECT_FALSE(s.clear_requested);
  EXPECT_FALSE(s.background);
  for (const auto& layer :
       {s.fill, s.horizontal_rules, s.vertical_rules, s.star_table, s.stripes}) {
    EXPECT_FALSE(layer);
  }
  EXPECT_FALSE(s.left_marker);
  EXPECT_FALSE(s.right_marker);
  EXPECT_EQ(s.row_count, 25);
  EXPECT_EQ(s.vrule_spacing, 4);
  static_assert(std::is_same_v<decltype(layer_settings::row_count), int16_t>);
  // 127 bytes of label and a NUL; the lengths in LabelIsCutWithoutSplittingAPair are built around
  // this size.
  static_assert(sizeof(decltype(marker_layer::label)::value_type) == 128);

  const arg_list list;
  static_assert(sizeof list.entry == 60 * 256);
  static_assert(std::is_same_v<decltype(arg_list::count), int16_t>);
  // The parser reads fixed positions even in a short argument and relies on finding NUL there, so
  // each byte of a new list has to start as NUL.
  for (const auto& entry : list.entry) {
    for (char c : entry) ASSERT_EQ(c, '\0');
  }
}

TEST(HexDigitValue, EveryByte) {
  // An int counter can reach 256 and end the loop. Where char is signed, the cast makes bytes from
  // 128 up negative, and they too must give -1.
  for (int b = 0; b < 256; ++b) {
    int expected = -1;
    if (b >= '0' && b <= '9') expected = b - '0';
    if (b >= 'a' && b <= 'f') expected = b - 'a' + 10;
    if (b >= 'A' && b <= 'F') expected = b - 'A' + 10;
    EXPECT_EQ(hex_digit_value(static_cast<char>(b)), expected) << "byte " << b;
  }
}

// One row of the table below: the arguments in order, from entry 1 on, and the text they must lead
// to.
struct option_case {
  std::vector<std::string> args;
  std::string expected;  // describe() of the record after the parse
};

TEST(ParseOptions, FormsAndEndTests) {
  // The column is tens * 10 + units with hexadecimal digits, so "/Lff4fff" gives 15 * 10 + 15 =
  // 165 and "/L0f100f" gives 15. For /G the end test at position 4 comes before the value: "/G-10"
  // fails on its length, "/G-5" passes and gives -5, and "/G5x" stops at the x and gives 5.
  const option_case cases[] = {
      // /S: three digits, position 5 NUL; either case, slash or hyphen.
      {{"/S00f"}, "S00f"},
      {{"-s00F"}, "S00f"},
      {{"/SaBc"}, "Sabc"},
      {{"/S00"}, "error"},
      {{"/S00f0"}, "error"},
      {{"/S00g"}, "error"},
      {{"/S000", "/S00f"}, "S00f"},
      // /F: fill style 0 to c, then a colour; position 6 NUL.
      {{"/Fcfff"}, "F12:fff"},
      {{"-fC123"}, "F12:123"},
      {{"/F0000"}, "F0:000"},
      {{"/F9abc"}, "F9:abc"},
      {{"/Fdfff"}, "error"},
      {{"/Ffff0"}, "error"},
      {{"/Fgfff"}, "error"},
      {{"/Fc"}, "error"},
      {{"/Fcff"}, "error"},
      {{"/Fcfff0"}, "error"},
      // /X, /Y, /M: line style 0 to 4, then a colour; position 6 NUL.
      {{"/X1888"}, "X1:888"},
      {{"-x4FFF"}, "X4:fff"},
      {{"/X5888"}, "error"},
      {{"/Xa888"}, "error"},
      {{"/X188"}, "error"},
      {{"/X18888"}, "error"},
      {{"/Y0444"}, "Y0:444"},
      {{"/y2abc"}, "Y2:abc"},
      {{"/Y5444"}, "error"},
      {{"/Y044"}, "error"},
      {{"/M3123"}, "M3:123"},
      {{"-m0000"}, "M0:000"},
      {{"/Mc000"}, "error"},
      {{"/M30000"}, "error"},
      // /V: as /F, and its own flag.
      {{"/Vcfff"}, "V12:fff"},
      {{"/v0123"}, "V0:123"},
      {{"/Vd000"}, "error"},
      {{"/V000"}, "error"},
      // /L and /R: column, line style, colour, then NUL or "$" and a label.
      {{"/L05100f"}, "L5:1:00f"},
      {{"/L05100f$ABC"}, "L5:1:00f L$ABC"},
      {{"/L05100f$"}, "L5:1:00f L$"},
      {{"/L05100f$a$b c"}, "L5:1:00f L$a$b c"},
      {{"/L05100fX"}, "error"},
      {{"/L05100"}, "error"},
      {{"/L0510"}, "error"},
      {{"/La0100f"}, "L100:1:00f"},
      {{"/L0f100f"}, "L15:1:00f"},
      {{"/Lff4fff"}, "L165:4:fff"},
      {{"/L05500f"}, "error"},
      {{"/L0g100f"}, "error"},
      {{"/L05100g"}, "error"},
      {{"/L05100f$ABC", "/L20100f"}, "L20:1:00f L$ABC"},
      {{"/L05100f$ABC", "/L20100f$"}, "L20:1:00f L$"},
      {{"-r40100F$XYZ"}, "R40:1:00f R$XYZ"},
      {{"/R40100f$XYZ", "/R05200f"}, "R5:2:00f R$XYZ"},
      {{"/R40100f$XYZ", "/L05100f"}, "L5:1:00f R40:1:00f R$XYZ"},
      {{"/R4010"}, "error"},
      // /G: one or two characters of count, read as atoi does, never 0.
      {{"/G5"}, "G5"},
      {{"/G05"}, "G5"},
      {{"/g12"}, "G12"},
      {{"/G99"}, "G99"},
      {{"/G-5"}, "G-5"},
      {{"/G-9"}, "G-9"},
      {{"/G+5"}, "G5"},
      {{"/G 5"}, "G5"},
      {{"/G5x"}, "G5"},
      {{"/G5 "}, "G5"},
      {{"/G00"}, "error"},
      {{"/G0"}, "error"},
      {{"/G"}, "error"},
      {{"/G-"}, "error"},
      {{"/G-0"}, "error"},
      {{"/Gx5"}, "error"},
      {{"/G100"}, "error"},
      {{"/G-10"}, "error"},
      // The bare options.
      {{"/8"}, "8"},
      {{"-8"}, "8"},
      {{"/8x"}, "error"},
      {{"/C"}, "C"},
      {{"-c"}, "C"},
      {{"/Cx"}, "error"},
      {{"/?x"}, "error"},
      {{"/Hx"}, "error"},
      {{"-h?"}, "error"},
      {{"/!x"}, "error"},
      // Not options at all.
      {{"/Z"}, "error"},
      {{"/"}, "error"},
      {{"-"}, "error"},
      {{""}, "error"},
      {{"S00f"}, "error"},
      {{"file.txt"}, "error"},
      {{"//S00f"}, "error"},
      {{"/ S00f"}, "error"},
      {{"\x82\x60"}, "error"},
      // The first malformed entry ends the parse; nothing after it is looked at, a help option
      // included.
      {{"/Q", "/S00f"}, "error"},
      {{"/S00f", "/Q", "/X1888"}, "error S00f"},
      {{"/Q", "/?"}, "error"},
      {{"/Q", "/H"}, "error"},
      {{"/C", "/Q"}, "error C"},
      // Nothing clears a flag, and every layer keeps its own fields.
      {{"/8", "/Y0444", "/Y1555"}, "Y1:555 8"},
      {{"/C", "/S00f", "/M1000", "/M2111"}, "C S00f M2:111"},
      {{"/V1fff", "/Vc000"}, "V12:000"},
      {{"/S00f", "/X1888", "/G5", "/Y0444", "/8", "/Fc123", "/Va456", "/L05100f$A", "/R70200f",
        "/M0333"},
       "S00f F12:123 X1:888 G5 Y0:444 8 L5:1:00f L$A R70:2:00f M0:333 V10:456"},
  };
  for (const option_case& c : cases) {
    std::string shown;
    // The brackets make an empty argument or a trailing blank visible in a failure message.
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parse(c.args), c.expected) << shown;
  }
}

// The first wrong field of a malformed option, in the order the fields stand, names what the
// parameter error's line says should be there.
TEST(ParseOptions, WhatTheWrongEntryShouldHold) {
  // entry is the index in the list, where the program is entry 0, so the first argument is 1.
  struct wrong_case {
    std::vector<std::string> args;
    int16_t entry;
    const char* expected;
  };
  // These texts repeat the parser's own, which are local to its source file; a change of wording
  // there has to be made here too.
  const char* const colour = "the colour is three hexadecimal digits 0 to f: red, green, blue";
  const char* const after_colour = "nothing comes after the colour";
  const char* const line = "the line style is one digit 0 to 4";
  const char* const fill = "the fill style is one hexadecimal digit 0 to c";
  const char* const column = "the column is two hexadecimal digits, tens then units";
  const char* const rows = "the row count is one or two digits, 1 to 99";
  const char* const alone = "nothing comes after the letter";
  const char* const not_option = "an option is a slash or a hyphen and a letter";
  const char* const unknown = "no such option; the letters are S F X G Y 8 L R M V C ? H";
  // Several rows are wrong in more than one field, which pins the order of the checks: "/Fd" has a
  // bad fill digit and no colour, and the fill digit is the one reported.
  const wrong_case cases[] = {
      {{"/S00"}, 1, colour},
      {{"/S0g0f"}, 1, colour},
      {{"/S00f0"}, 1, after_colour},
      {{"/Fdfff"}, 1, fill},
      {{"/Fd"}, 1, fill},
      {{"/Fcff"}, 1, colour},
      {{"/Fcfff0"}, 1, after_colour},
      {{"/X5888"}, 1, line},
      {{"/Y0g44"}, 1, colour},
      {{"/M30000"}, 1, after_colour},
      {{"/Vd000"}, 1, fill},
      {{"/L0g100f"}, 1, column},
      {{"/L05500f"}, 1, line},
      {{"/R05100"}, 1, colour},
      {{"/L05100fX"}, 1, "after the colour comes nothing, or $ and the label"},
      {{"/G"}, 1, rows},
      {{"/G00"}, 1, rows},
      {{"/G100"}, 1, rows},
      {{"/8x"}, 1, alone},
      {{"/Cx"}, 1, alone},
      {{"/?x"}, 1, alone},
      {{"/Z"}, 1, unknown},
      {{"/\x82\x60"}, 1, unknown},
      {{"/"}, 1, not_option},
      {{""}, 1, not_option},
      {{"file.txt"}, 1, not_option},
      // The first wrong entry is the one named, whatever follows it.
      {{"/S00f", "/8", "/Q", "/S0"}, 3, unknown},
  };
  for (const wrong_case& c : cases) {
    console_capture out;
    const arg_list list = make_list(c.args);
    layer_settings s;
    parse_options(list, s, out.con());
    EXPECT_TRUE(s.param_error) << c.args[0];
    // An assertion that stops the test, because the next two lines read through the optional.
    ASSERT_TRUE(s.wrong) << c.args[0];
    EXPECT_EQ(s.wrong->entry, c.entry) << c.args[0];
    EXPECT_STREQ(s.wrong->expected, c.expected) << c.args[0];
  }
  layer_settings fine;
  console_capture out;
  parse_options(make_list({"/S00f", "/L05100f$x"}), fine, out.con());
  EXPECT_FALSE(fine.param_error);
  EXPECT_FALSE(fine.wrong);
}

TEST(ParseOptions, EntryZeroAndCountBound) {
  console_capture out;
  layer_settings s;
  // "/Q" is malformed as an option, so the empty description shows that entry 0 was skipped.
  arg_list list = make_list({}, "/Q");
  parse_options(list, s, out.con());
  EXPECT_EQ(describe(s), "");

  // Entries at and beyond the count are not looked at.
  list = make_list({"/S00f", "/Q"});
  // Of the three entries, only 0 and 1 are now within the count, which hides the "/Q" in entry 2.
  list.count = 2;
  parse_options(list, s, out.con());
  EXPECT_EQ(describe(s), "S00f");

  // A count beyond the list stops at its end rather than reading past it.
  layer_settings t;
  list = make_list({"/S00f"});
  // Fills each remaining entry with a valid option, so that no error ends the loop early and it
  // really runs up to the bound.
  for (int i = 2; i < arg_list_entries; ++i) std::strcpy(list.entry[i], "/8");
  // The largest int16_t, far above the 60 entries; parse_options takes the smaller of the two as
  // its end.
  list.count = 32767;
  parse_options(list, t, out.con());
  EXPECT_EQ(describe(t), "S00f 8");
}

TEST(ParseOptions, LabelIsCutWithoutSplittingAPair) {
  struct label_case {
    std::string label;
    std::string kept;
  };
  // The room is 127 bytes: a127 fills it exactly, while a126 leaves one byte, too little for a
  // pair.
  const std::string a126(126, 'a'), a127(127, 'a');
  std::string small_a_pairs;  // "ぁ" is 0x82 0x9f: its second byte lies in the lead-byte range
  // 63 pairs are 126 bytes. After "A" they end exactly at 127 and all stay; after "AB" the last
  // pair would straddle the limit, so 62 pairs, 124 bytes, are kept.
  for (int i = 0; i < 63; ++i) small_a_pairs += "\x82\x9f";
  const std::string hyou = "\x95\x5c";  // "表", whose second byte is a backslash
  const label_case cases[] = {
      {a127, a127},
      {a127 + "b", a127},
      {std::string(246, 'c'), std::string(127, 'c')},
      {a126 + hyou, a126},
      {std::string(125, 'a') + hyou + "z", std::string(125, 'a') + hyou},
      {"A" + small_a_pairs, "A" + small_a_pairs},
      {"A" + small_a_pairs + "x", "A" + small_a_pairs},
      {"AB" + small_a_pairs, "AB" + small_a_pairs.substr(0, 124)},
      {std::string(130, '\xb1'), std::string(127, '\xb1')},  // half-width kana: one byte each
      {a126 + "\x82", a126 + "\x82"},                        // a last lead byte loses nothing
  };
  for (const label_case& c : cases) {
    console_capture out;
    layer_settings s;
    // The longest label here, 246 bytes after the 9 of "/L05100f$", makes an argument of 255
    // bytes, the most an entry holds with its NUL.
    const arg_list list = make_list({"/L05100f$" + c.label, "/R05100f$" + c.label});
    parse_options(list, s, out.con());
    EXPECT_FALSE(s.param_error);
    ASSERT_TRUE(s.left_marker && s.left_marker->label && s.right_marker && s.right_marker->label);
    // Reading the label as a C string also depends on the NUL that copy_label puts after the kept
    // bytes.
    EXPECT_EQ(std::string(s.left_marker->label->data()), c.kept) << c.label.size() << " bytes";
    EXPECT_EQ(std::string(s.right_marker->label->data()), c.kept) << c.label.size() << " bytes";
  }
}

TEST(ParseOptions, HelpShowsTheScreenAndEndsTheRun) {
  struct help_case {
    std::vector<std::string> args;
    bool star;
  };
  // The first help option reached decides: "/!" before "/?" shows the star option, and "/?" before
  // "/Q" ends the run before the bad entry is seen.
  const help_case cases[] = {
      {{"/?"}, false},       {{"-?"}, false},      {{"/H"}, false},      {{"/h"}, false},
      {{"-H"}, false},       {{"/!"}, true},       {{"-!"}, true},       {{"/S00f", "/?"}, false},
      {{"/?", "/Q"}, false}, {{"/C", "/!"}, true}, {{"/!", "/?"}, true},
  };
  for (const help_case& c : cases) {
    console_capture expected;
    show_help(expected.con(), c.star);

    console_capture out;
    const arg_list list = make_list(c.args);
    layer_settings s;
    // Stays -1 if parse_options returns normally, so a help option that failed to end the run
    // would fail the status check.
    int status = -1;
    try {
      parse_options(list, s, out.con());
    } catch (const run_exit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << c.args[0];
    EXPECT_EQ(out.text(), expected.text()) << c.args[0];
    EXPECT_FALSE(s.param_error);
  }
}

}  // namespace
}  // namespace mok
