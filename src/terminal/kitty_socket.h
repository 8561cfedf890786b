// kitty's remote control over the socket that KITTY_LISTEN_ON names.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace mok {

enum class kitty_answer {
  accepted,  // {"ok": true}
  refused,   // an answer that is not
  none,      // no socket, no connection, or no answer in time
};

// Sends messages, one or more remote-control messages, to the socket at `address` ("unix:PATH",
// or "unix:@NAME" for an abstract one) and reads kitty's answer to the last of them, all within
// `limit`: a run never waits longer on a terminal.  Only the answer's own bytes are read, up to
// its terminator, since kitty may keep the connection open.  Without read_answer (messages that
// ask for none) the request counts as accepted once every byte is sent.
kitty_answer kitty_remote_request(const std::string& address, const std::string& messages,
                                  std::chrono::milliseconds limit, bool read_answer = true);

// Sends messages the same way and gives the JSON of kitty's answer to the last of them, up to
// max_answer bytes; nothing without a whole answer in time.
std::optional<std::string> kitty_remote_answer(const std::string& address,
                                               const std::string& messages,
                                               std::chrono::milliseconds limit,
                                               std::size_t max_answer);

// What an answer says: accepted for {"ok": true}, else refused.  `answer` is the JSON between
// "ESC P @kitty-cmd" and "ESC \".
kitty_answer read_kitty_answer(const std::string& answer);

}  // namespace mok
