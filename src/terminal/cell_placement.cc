#include "terminal/cell_placement.h"

#include <algorithm>

#include "terminal/terminal_graphics.h"

namespace mok {

namespace {

// Payload bytes in one escape sequence of the graphics protocol, at most: its own limit.
constexpr std::size_t cell_chunk_size = 4096;

// Below the text and below cells with a background colour of their own, as the text plane's
// attributes lay over the graphics plane.
constexpr const char* beneath_the_text = "-1073741825";

}  // namespace

std::string kitty_place_picture(const std::vector<uint8_t>& png) {
  const std::string payload = base64_encode(png.data(), png.size());
  const std::string id = std::to_string(kitty_image_id);
  // Save the cursor, go to the top-left cell, place the picture there without moving the
  // cursor, and restore the cursor.
  std::string out =
      "\x1b"
      "7"
      "\x1b[H";
  out += kitty_delete_picture();
  std::size_t at = 0;
  bool first = true;
  do {
    const std::size_t n = std::min(payload.size() - at, cell_chunk_size);
    const bool last = at + n == payload.size();
    out += "\x1b_G";
    if (first) {
      out += "a=T,f=100,i=" + id + ",c=80,r=25,z=" + beneath_the_text + ",C=1,q=2,";
    } else {
      out += "q=2,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, n);
    out += "\x1b\\";
    at += n;
    first = false;
  } while (at < payload.size());
  out +=
      "\x1b"
      "8";
  return out;
}

std::string kitty_delete_picture() {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(kitty_image_id) + ",q=2\x1b\\";
}

bool cells_way::applies(const showing& s) const {
  const terminal_way way = s.plan.way;
  if (way == terminal_way::cells) return true;
  // Where the wallpaper cannot be used, the cell placement, which tmux does not count on.
  if (way == terminal_way::konsole_wallpaper && !s.plan.tmux_passthrough) return true;
  // Inside tmux a placement sent through by MOK_TERMINAL_GRAPHICS=cells stays until taken away.
  // So does one under rxvt-unicode's or mlterm's way, where the console proves to be neither's.
  return !s.display_on && s.plan.tmux_passthrough &&
         (way == terminal_way::none || way == terminal_way::konsole_wallpaper ||
          way == terminal_way::urxvt || way == terminal_way::mlterm);
}

way_result cells_way::show(showing& s) {
  const std::vector<uint8_t>& picture = s.pictures.picture(false);
  if (picture.empty()) return way_result::stop();
  return way_result::send(kitty_place_picture(picture));
}

way_result cells_way::take_away(showing&) {
  return way_result::send(kitty_delete_picture());
}

}  // namespace mok
