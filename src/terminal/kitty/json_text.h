// A small reader of JSON text, for the answers of kitty's remote control: values as a tree,
// nothing written.  Bad input gives no value, never a crash: nesting is bounded, every string
// escape is checked, and a number that does not fit is still read as a double.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mok {

struct json_value {
  enum class kind { null, boolean, number, string, array, object };
  kind type = kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, its escapes undone (\u as UTF-8)
  std::vector<json_value> items;
  std::vector<std::pair<std::string, json_value>> members;  // in the text's order

  // The member of that name of an object (the first, should there be two), or nullptr.
  const json_value* get(const char* name) const;
  // A number that is a whole one within the range, or the fallback.
  long long whole(long long fallback = -1) const;
};

// The value the text holds, with nothing but blanks around it; nothing for text that is no JSON,
// nests deeper than 64 arrays and objects, or holds more than max_nodes values (every value
// counts: an array's items, an object's members, the array or object itself).  The tree takes
// some 100 bytes a value, so the bound is one on memory as well.
std::optional<json_value> parse_json(const std::string& text, std::size_t max_nodes);

}  // namespace mok
