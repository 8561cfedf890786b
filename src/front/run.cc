// The run sequence: one pass from the command line to the picture, in the order the machine
// expects it.
#include "front/run.h"

#include <cstring>
#include <string>

#include "front/arg_list.h"
#include "front/daily.h"
#include "front/escape_control.h"
#include "front/layer_settings.h"
#include "front/option_parser.h"
#include "front/settings_file.h"
#include "graphics/font.h"
#include "os/run_exit.h"
#include "paint/date_strings.h"
#include "paint/fill_layers.h"
#include "paint/line_pattern.h"
#include "paint/marker.h"
#include "paint/ruled_lines.h"
#include "paint/star_table.h"

namespace mok {

namespace {

const char param_error_message[] =
    "\x83\x70\x83\x89\x83\x81\x81\x5b\x83\x5e\x82\xaa\x88\xe1\x82\xa2\x82\xdc\x82\xb7\x82\xe6"
    "\x81\x60\x82\xf1\n";  // "パラメータが違いますよ～ん\n"

const char too_long[] = "an argument is at most 255 bytes";
const char too_many[] = "at most 59 options fit, those of the settings file included";

// An argument as the error line shows it in charset: its first bytes, never half a Shift_JIS
// pair, with control bytes written out so that they cannot steer the terminal.
std::string shown_argument(const std::string& text, locale_charset charset) {
  constexpr std::size_t shown_bytes = 64;
  const std::size_t n = whole_characters_within(text.data(), text.size(), shown_bytes);
  return shown_sjis_text(std::string_view(text.data(), n), charset) +
         (n < text.size() ? "..." : "");
}

// The parameter error's line on standard error, in charset: where a token of the settings file
// stands (the file and its line, as compilers say it), the first argument that is wrong, what
// should stand there (ASCII), and where the options are told.
std::string param_error_line(const arg_list& args, const layer_settings& settings,
                             const list_overflow& overflow, const settings_input& file,
                             locale_charset charset) {
  std::string argument;
  const char* expected;
  bool from_settings;
  if (settings.wrong) {
    argument = args.entry[settings.wrong->entry];
    expected = settings.wrong->expected;
    from_settings = settings.wrong->entry <= args.settings_entries;
  } else {
    argument = overflow.argument;
    expected = overflow.too_long ? too_long : too_many;
    from_settings = overflow.from_settings;
  }
  const std::string place = from_settings ? escape_control_bytes(file.name, charset) + ":" +
                                                std::to_string(args.settings_line) + ": "
                                          : std::string();
  return "mok: " + place + "'" + shown_argument(argument, charset) + "': " + expected +
         "; see 'mok --help'\n";
}

void set_slot(graphics& g, int16_t slot, const rgb4& c) {
  g.setrgbpalette(slot, c.r, c.g, c.b);
}

int run_sequence(int argc, const char* const* argv, console& con, graphics& gfx,
                 const clock_fn& today, const settings_input& settings_file,
                 picture_record* record) {
  // The run's own state.
  arg_list args;
  layer_settings settings;
  int16_t graph_driver = PC98_DRIVER;
  int16_t graph_mode = PC98_640x400;
  uint8_t fill_pattern[8];
  std::memcpy(fill_pattern, user_fill_pattern, sizeof fill_pattern);
  const uint16_t line_pattern = user_line_pattern;
  date_strings dates;

  // The argument list: today's settings line, then the command line.
  list_overflow overflow;
  args.count = assemble_arg_list(argc, argv, args, con, today, overflow, settings_file);

  // A blank text screen for whatever the run shows.
  con.clrscr();

  // The options; a help option ends the run here.  What did not fit the list is malformed.
  parse_options(args, settings, con);
  if (overflow.happened) settings.param_error = true;

  // The graphics system, which blanks and shows the plane.
  gfx.registerbgidriver(pc98_driver);
  gfx.initgraph(&graph_driver, &graph_mode, "");

  // Starting the graphics system hid the cursor.
  con._setcursortype(NORMALCURSOR);

  // Today's date, for the labels.
  const std::tm now = today();
  format_date_strings(dates, now);

  // What the picture is made of: the two ends below leave it blank and the display off.
  if (record != nullptr) {
    record->inputs = settings.param_error || settings.clear_requested
                         ? dark_picture_inputs(calendar_date(now))
                         : picture_inputs(settings, calendar_date(now), dates);
    record->reused = false;
  }

  // The parameter error and /C: the two ends that leave the plane blank and hidden.
  if (settings.param_error) {
    con.print(param_error_message);
    con.print_error(param_error_line(args, settings, overflow, settings_file, con.charset()));
    gfx.closegraph();
    return 1;
  }
  if (settings.clear_requested) {
    gfx.closegraph();
    return 1;
  }

  // A display file that holds this picture already keeps it; only the palette, which the
  // terminal's background colour comes from, is set.
  const bool paint = record == nullptr || !record->kept || !record->kept(record->inputs);
  if (record != nullptr) record->reused = !paint;

  // The layers, in their fixed order, each in its own palette slot.
  if (settings.background) {
    set_slot(gfx, 0, *settings.background);
    if (paint) paint_background(gfx);
  }
  if (const auto& fill = settings.fill) {
    set_slot(gfx, 1, fill->colour);
    if (paint) paint_fill(gfx, fill->style, fill_pattern);
  }
  if (const auto& rules = settings.horizontal_rules) {
    set_slot(gfx, 2, rules->colour);
    if (paint) draw_horizontal_rules(gfx, rules->style, settings.row_count, 2);
  }
  if (const auto& rules = settings.vertical_rules) {
    set_slot(gfx, 3, rules->colour);
    if (paint) draw_vertical_rules(gfx, rules->style, 3, settings.vrule_spacing);
  }
  if (auto& marker = settings.left_marker) {
    set_slot(gfx, 4, marker->colour);
    if (paint) {
      draw_marker(gfx, marker_side::left, marker->column, marker->style, line_pattern,
                  marker->label ? marker->label->data() : nullptr, dates);
    }
  }
  if (auto& marker = settings.right_marker) {
    set_slot(gfx, 5, marker->colour);
    if (paint) {
      draw_marker(gfx, marker_side::right, marker->column, marker->style, line_pattern,
                  marker->label ? marker->label->data() : nullptr, dates);
    }
  }
  if (const auto& table = settings.star_table) {
    set_slot(gfx, 6, table->colour);
    if (paint) draw_star_table(gfx, table->style, 6);
  }
  if (const auto& stripes = settings.stripes) {
    set_slot(gfx, 7, stripes->colour);
    if (paint) paint_stripes(gfx, stripes->style, fill_pattern);
  }

  // Starting the graphics system switched the function-key line off.
  con.function_key_line(true);

  // The graphics system stays open, so the picture stays shown.
  return 0;
}

}  // namespace

int run(int argc, const char* const* argv, console& con, graphics& gfx, const clock_fn& today,
        const settings_input& settings, picture_record* record) {
  int status;
  try {
    status = run_sequence(argc, argv, con, gfx, today, settings, record);
  } catch (const run_exit& e) {
    status = e.status;
  }
  con.flush();
  return status;
}

}  // namespace mok
