/*
 * Builds a message as one string; `cmd` and `members` go in unescaped, so callers must pass text
 * that is already valid JSON.
 */
#include "terminal/kitty/kitty_message.h"

namespace mok {

std::string kitty_message(const char* cmd, bool no_response, const std::string& members) {
  std::string m = kitty_message_start;
  m += "{\"cmd\":\"";
  m += cmd;
  m += "\",\"version\":[0,26,5],\"no_response\":";
  m += no_response ? "true" : "false";
  m += members;
  m += "}\x1b\\";
  return m;
}

}  // namespace mok
