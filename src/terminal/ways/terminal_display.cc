/*
 * Chooses one plan for the console and offers the display to the picture ways in turn, until one
 * sends its bytes or ends the search. The ways share one showing, whose waits are returned on
 * every path.
 */
#include "terminal/ways/terminal_display.h"

#include "terminal/terminal_graphics.h"
#include "terminal/ways/terminal_ways.h"

namespace mok {

terminal_waits show_on_terminal(console& con, bool display_on, terminal_pictures& pictures,
                                const terminal_env& given_env, terminal_wait wait,
                                terminal_reach reach) {
  const std::vector<picture_way*>& ways = terminal_ways();
  terminal_env env = given_env;
  // Each way gets the variables as the ways before it left them, and the plan is chosen from the
  // last result.
  for (const picture_way* way : ways) env = way->counted_env(con, env);
  const terminal_plan plan = choose_terminal_plan(env, con.control_is_terminal());
  showing s{con, display_on, pictures, env, plan, wait, reach, {}};
  // Nothing goes anywhere: the picture need not be looked at.
  if (!plan.socket && plan.way == terminal_way::none && !plan.tmux_passthrough) return s.waits;
  if (display_on) {
    s.display_on = pictures.visible();
    if (pictures.failed()) return s.waits;
  }
  for (picture_way* way : ways) {
    if (!way->applies(s)) continue;
    way_result r = s.display_on ? way->show(s) : way->take_away(s);
    if (r.what == way_result::kind::stop) break;
    if (r.what == way_result::kind::sent) {
      if (s.plan.tmux_passthrough) r.bytes = tmux_passthrough(r.bytes);
      con.send_control(r.bytes.data(), r.bytes.size());
      break;
    }
    // Once the picture has failed, the search ends here instead of going on to the next way.
    if (pictures.failed()) break;
  }
  return s.waits;
}

}  // namespace mok
