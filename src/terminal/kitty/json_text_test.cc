#include "terminal/kitty/json_text.h"

#include <gtest/gtest.h>

namespace mok {
namespace {

TEST(JsonText, ValuesAndEscapes) {
  const auto v = parse_json(
      " {\"a\": [1, -2.5e1, true, false, null], \"s\": \"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\","
      " \"o\": {}, \"e\": [], \"a\": 7} ",
      100);
  ASSERT_TRUE(v);
  const json_value* a = v->get("a");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->items.size(), 5u);
  EXPECT_EQ(a->items[0].whole(), 1);
  EXPECT_EQ(a->items[1].number, -25);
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
  for (const char* text : bad) EXPECT_FALSE(parse_json(text, 1000)) << text;
  // Nesting past the bound is refused, not followed down the stack.
  EXPECT_TRUE(parse_json(std::string(64, '[') + std::string(64, ']'), 1000));
  EXPECT_FALSE(parse_json(std::string(65, '[') + std::string(65, ']'), 1000));
  EXPECT_FALSE(parse_json(std::string(100000, '['), 1000));
}

// Every value counts toward the bound, an array's or object's own and its members' alike; past
// it the text is refused, whatever its size.
TEST(JsonText, NoMoreValuesThanTheBound) {
  struct test_case {
    std::string text;
    std::size_t values;  // as counted
  };
  const test_case cases[] = {
      {"7", 1},
      {"[0,0,0]", 4},
      {"{\"a\": [true], \"b\": {}}", 4},
      {"[[], [[]], \"x\"]", 5},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(parse_json(c.text, c.values));
    EXPECT_FALSE(parse_json(c.text, c.values - 1));
  }
  std::string zeros = "[0";
  for (int i = 0; i < 1000000; ++i) zeros += ",0";
  zeros += "]";
  EXPECT_FALSE(parse_json(zeros, 50000));
}

}  // namespace
}  // namespace mok
