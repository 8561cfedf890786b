#include "terminal/default_colours.h"

#include <string>

#include "terminal/terminal_graphics.h"
#include "terminal/text_colour.h"

namespace mok {

void show_background_colour(console& con, bool display_on, rgb4 background, const terminal_env& env,
                            bool text_colour_sent, bool console_is_urxvt) {
  const colour_way way = choose_colour_way(env, con.control_is_terminal(), console_is_urxvt);
  if (way == colour_way::none) return;
  // Black was no light on the machine's screen: there the terminal's own background shows.
  // The user's text colour is not asked for (the answer would come as typed input), so the text
  // over the colour gets one readable there, and the user's own back with the background.
  const bool colour = display_on && !(background == rgb4{});
  std::string bytes = colour ? set_default_background(background) : reset_default_background();
  if (!text_colour_sent) {
    bytes += colour ? set_default_foreground(readable_text_colour(rgb8_of(background)))
                    : reset_default_foreground();
  }
  if (way == colour_way::tmux_passthrough) bytes = tmux_passthrough(bytes);
  con.send_control(bytes.data(), bytes.size());
}

}  // namespace mok
