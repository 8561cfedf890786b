/*
 * Tests the reader through parse_json alone: one text that uses each kind of value, then a list of
 * broken ones that must give no value.
 */
#include "terminal/json_text.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

TEST(JsonText, ValuesAndEscapes) {
  const auto v = parse_json(
      " {\"a\": [1, -2.5e1, true, false, null], \"s\": \"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\","
      " \"o\": {}, \"e\": [], \"a\": 7} ");
  ASSERT_TRUE(v);
  const json_value* a = v->get("a");
  ASSERT_TRUE(a);
  // The name "a" stands twice in the text; five items show that the first was found, not the 7.
  ASSERT_EQ(a->items.size(), 5u);
  EXPECT_EQ(a->items[0].whole(), 1);
  EXPECT_EQ(a->items[1].number, -25);
  // Written as -2.5e1, yet whole, since the value counts and not its spelling.
  EXPECT_EQ(a->items[1].whole(0), -25);
  EXPECT_TRUE(a->items[2].boolean);
  EXPECT_EQ(a->items[4].type, json_value::kind::null);
  EXPECT_EQ(v->get("s")->text, "q\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(v->get("o")->type, json_value::kind::object);
  EXPECT_EQ(v->get("missing"), nullptr);
  EXPECT_EQ(json_value{}.whole(-3), -3) << "no number";
}

TEST(JsonText, BadTextGivesNothing) {
  const char* const bad[] = {
      "",         "{",     "[1,]",   "{\"a\" 1}", "{\"a\":1,}",  "tru",         "01x",
      "-",        "1.",    "\"open", "\"\\x\"",   "\"\\ud800\"", "\"\\udc00\"", "\"\\u12g4\"",
      "\"a\nb\"", "[1] 2", "{1:2}",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_json(text)) << text;
  // Nesting past the bound is refused, not followed down the stack.
  EXPECT_TRUE(parse_json(std::string(64, '[') + std::string(64, ']')));
  // One bracket more than the bound, properly closed, so only the depth can be the reason for
  // refusal.
  EXPECT_FALSE(parse_json(std::string(65, '[') + std::string(65, ']')));
  EXPECT_FALSE(parse_json(std::string(100000, '[')));
}

}  // namespace
}  // namespace mok
