// kitty's window background set through its remote control: the messages, which go over its
// socket (see kitty_socket_way.h) or over the terminal itself, and the way over the terminal
// (MOK_TERMINAL_GRAPHICS=background, kitty with allow_remote_control yes).  The background lies
// beneath every cell, stays under full-screen programs, survives a screen clear and never
// scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/terminal_way.h"

namespace mok {

// kitty's remote-control messages that make png the background image of the OS window holding
// the window that `window_match` names ("" for the window the bytes come from), drawn 1:1 from
// the top-left corner.  One message a chunk of PNG bytes, all under one `async_id`, then an empty
// one that ends the image; with no_response kitty sends no answer.
std::string kitty_background_messages(const std::vector<uint8_t>& png,
                                      const std::string& window_match, const std::string& async_id,
                                      bool no_response);

// The message that removes that background image.
std::string kitty_background_removal(const std::string& window_match, bool no_response);

// One name for all the chunks of one picture, different from any other run's.
std::string upload_id();

// The window background over the terminal itself, asking for no answer.
class kitty_terminal_background_way : public picture_way {
 public:
  bool applies(const showing& s) const override;
  way_result show(showing& s) override;
  way_result take_away(showing& s) override;
};

}  // namespace mok
