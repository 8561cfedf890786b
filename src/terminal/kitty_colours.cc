/*
 * Builds the two remote-control messages about kitty's colours, one asking for those of its
 * configuration and one setting the text colour, and picks the foreground out of the answer to the
 * first. The messages are whole escape sequences for the caller to send, while the answer comes in
 * as bare JSON.
 */
#include "terminal/kitty_colours.h"

#include "terminal/json_text.h"

namespace mok {

namespace {

// kitty 0.26.5 answers get-colors in some 2.5 KB and 80 values.
constexpr std::size_t max_colour_values = 1000;

}  // namespace

std::string kitty_configured_colours_message() {
  return "\x1bP@kitty-cmd{\"cmd\":\"get-colors\",\"version\":[0,26,5],\"no_response\":false,"
         "\"payload\":{\"configured\":true}}\x1b\\";
}

std::optional<rgb8> read_kitty_foreground(const std::string& answer) {
  const std::optional<json_value> outer = parse_json(answer, max_colour_values);
  if (!outer) return std::nullopt;
  const json_value* ok = outer->get("ok");
  const json_value* data = outer->get("data");
  if (ok == nullptr || !ok->boolean || data == nullptr || data->type != json_value::kind::string) {
    return std::nullopt;
  }
  // One line a colour: its name, blanks, and the colour.
  const std::string& text = data->text;
  const std::string key = "foreground";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // The name must start the line and be followed by a blank, so neither selection_foreground nor
    // foreground_x matches. The length check comes first and keeps the index inside the line.
    if (text.compare(at, key.size(), key) == 0 && at + key.size() < end &&
        text[at + key.size()] == ' ') {
      std::size_t v = at + key.size();
      while (v < end && text[v] == ' ') ++v;
      return read_hex_colour(text.substr(v, end - v));
    }
    // After a last line without a line end this is one past the size, which ends the loop.
    at = end + 1;
  }
  return std::nullopt;
}

std::string kitty_set_foreground_message(rgb8 colour, const std::string& window_match,
                                         bool no_response) {
  // The colour goes out as one decimal number: ff, 80, 01 becomes 16711680 + 32768 + 1 = 16744449.
  const long value = static_cast<long>(colour.r) << 16 | colour.g << 8 | colour.b;
  std::string m = "\x1bP@kitty-cmd{\"cmd\":\"set-colors\",\"version\":[0,26,5],\"no_response\":";
  m += no_response ? "true" : "false";
  m += ",\"payload\":{\"colors\":{\"foreground\":" + std::to_string(value) + "},";
  // The match is "id:" and digits, as choose_terminal_plan makes it.
  m += window_match.empty() ? "\"match_window\":null,\"all\":true"
                            : "\"match_window\":\"" + window_match + "\",\"all\":false";
  m += ",\"configured\":false,\"reset\":false}}\x1b\\";
  return m;
}

}  // namespace mok
