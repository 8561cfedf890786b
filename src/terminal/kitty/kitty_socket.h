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

// One connection to kitty's socket at `address` ("unix:PATH", or "unix:@NAME" for an abstract
// one), open from its making to its end, for one request.  A listener of another user counts as
// none: the connection is closed at once, before a byte is sent.
class kitty_connection {
 public:
  explicit kitty_connection(const std::string& address);
  ~kitty_connection();
  kitty_connection(const kitty_connection&) = delete;
  kitty_connection& operator=(const kitty_connection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // The process listening at the other end and its user, as the kernel noted them when the
  // connection was made; nothing without a connection, or where the process is not seen from
  // here (another pid namespace).
  struct peer {
    long long pid = -1;
    unsigned uid = 0;
  };
  std::optional<peer> listener() const;

  // kitty_remote_request over this connection, which it uses up.
  kitty_answer request(const std::string& messages, std::chrono::milliseconds limit,
                       bool read_answer = true);
  // Sends messages the same way and gives the JSON of kitty's answer to the last of them, up to
  // max_answer bytes; nothing without a whole answer in time.  It uses up the connection.
  std::optional<std::string> answer(const std::string& messages, std::chrono::milliseconds limit,
                                    std::size_t max_answer);
  // Whether the request or answer asked over this connection failed only for its limit: kitty
  // took no bytes, or gave no whole answer, before it passed (a stopped or busy kitty).
  bool waited_out() const { return waited_out_; }

 private:
  void close();
  int fd_ = -1;
  bool waited_out_ = false;
};

// Sends messages, one or more remote-control messages, to the socket at `address` ("unix:PATH",
// or "unix:@NAME" for an abstract one) and reads kitty's answer to the last of them, all within
// `limit`: a run never waits longer on a terminal.  Only the answer's own bytes are read, up to
// its terminator, since kitty may keep the connection open.  Without read_answer (messages that
// ask for none) the request counts as accepted once every byte is sent.
kitty_answer kitty_remote_request(const std::string& address, const std::string& messages,
                                  std::chrono::milliseconds limit, bool read_answer = true);

// What an answer says: accepted for {"ok": true}, else refused.  `answer` is the JSON between
// "ESC P @kitty-cmd" and "ESC \".
kitty_answer read_kitty_answer(const std::string& answer);

}  // namespace mok
