// The framing of one of kitty's remote-control messages, over its socket or the terminal alike.
#pragma once

#include <string>

namespace mok {

// The introducer of a message and of kitty's answer; the string terminator ESC \ ends both.
constexpr const char kitty_message_start[] = "\x1bP@kitty-cmd";

// The message of command `cmd`: {"cmd":..,"version":..,"no_response":..} with `members` (JSON
// text, each member after a comma) before its closing brace.  The version is the oldest kitty
// with everything mok asks for; kitty checks that it is one it knows.
std::string kitty_message(const char* cmd, bool no_response, const std::string& members = "");

}  // namespace mok
