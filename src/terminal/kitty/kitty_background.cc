/*
 * Builds the remote-control messages that set or remove kitty's window background. The PNG is cut
 * into chunks, each encoded and wrapped by background_message, and a message with empty data
 * closes the series. The way over the terminal sends these with no window match and asks for no
 * answer.
 */
#include "terminal/kitty/kitty_background.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "terminal/kitty/kitty_message.h"
#include "terminal/terminal_graphics.h"

namespace mok {

namespace {

// PNG bytes in one remote-control message, at most: what kitty takes for a chunk.
constexpr std::size_t background_chunk_size = 512;

// One set-background-image message.  kitty 0.26 reads the window to act on from "match_window"
// and later versions from "match", so both carry it.
std::string background_message(const std::string& data, const std::string& window_match,
                               const std::string& async_id, bool no_response) {
  // null must stand without quotes, a match with them. Nothing is escaped here, so window_match,
  // async_id and data must hold no quote or backslash.
  const std::string match = window_match.empty() ? "null" : "\"" + window_match + "\"";
  std::string m;
  // m begins with a comma because it continues the JSON object that kitty_message builds.
  if (!async_id.empty()) m += ",\"async\":\"" + async_id + "\"";
  m += ",\"payload\":{\"data\":\"" + data +
       "\",\"layout\":\"clamped\",\"configured\":false,\"all\":false,\"match\":" + match;
  if (!window_match.empty()) m += ",\"match_window\":" + match;
  m += "}";
  return kitty_message("set-background-image", no_response, m);
}

}  // namespace

std::string kitty_background_messages(const std::vector<uint8_t>& png,
                                      const std::string& window_match, const std::string& async_id,
                                      bool no_response) {
  std::string out;
  // Base64 takes four characters for three bytes, and 300 is allowed for the rest of each message.
  // The 2 covers a partial chunk and the closing message: 1300 bytes make 2 + 2 = 4 messages.
  out.reserve(png.size() * 4 / 3 + (png.size() / background_chunk_size + 2) * 300);
  for (std::size_t at = 0; at < png.size(); at += background_chunk_size) {
    const std::size_t n = std::min(png.size() - at, background_chunk_size);
    // Each chunk is encoded alone, so 512 bytes become 684 characters with their own padding.
    out +=
        background_message(base64_encode(png.data() + at, n), window_match, async_id, no_response);
  }
  out += background_message("", window_match, async_id, no_response);
  return out;
}

std::string kitty_background_removal(const std::string& window_match, bool no_response) {
  return background_message("-", window_match, "", no_response);
}

std::string upload_id() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The process id tells apart runs at the same time, the clock tells apart uploads within one
  // process.
  return "mok-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

bool kitty_terminal_background_way::applies(const showing& s) const {
  return s.plan.way == terminal_way::background;
}

way_result kitty_terminal_background_way::show(showing& s) {
  const std::vector<uint8_t>& picture = s.pictures.picture(true);
  // Without this stop an empty picture would still send the closing message, with no image before
  // it.
  if (picture.empty()) return way_result::stop();
  return way_result::send(kitty_background_messages(picture, "", upload_id(), true));
}

way_result kitty_terminal_background_way::take_away(showing&) {
  return way_result::send(kitty_background_removal("", true));
}

}  // namespace mok
