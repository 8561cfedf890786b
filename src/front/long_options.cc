// The English summary of --help and the version, copyright and licence of --version.  Both are
// plain ASCII with line feeds, in every locale: they are read by people and scripts on Linux, not
// by the machine.
#include "front/long_options.h"

#include <cstring>

#include "mok_version.h"

namespace mok {

namespace {

// The pieces join into one literal with nothing between them, so each line carries its own \n. The
// text repeats facts kept elsewhere, such as the 25 rows and 4 columns that layer_settings starts
// with and the status 2 of finish_run; a change there has to be made here too.
const char help_text[] =
    "Usage: mok [/OPTION...]\n"
    "       mok --show | --daily\n"
    "       mok --help | --version\n"
    "Paints a background picture for the 80x25 text screen: a colour, a fill\n"
    "pattern, writing-paper rules, column guides, marker lines with labels, stripes\n"
    "and a score-table grid.\n"
    "\n"
    "An option is a slash or a hyphen, a letter in either case and fixed fields:\n"
    "x is a hexadecimal digit 0-f and xxx a colour (red, green, blue),\n"
    "n a line style 0-4, f a fill style 0-c, cc a text column in two hexadecimal\n"
    "digits (tens, units: a0 is 100).\n"
    "  /Sxxx          the background colour\n"
    "  /Ffxxx         the whole screen in fill style f\n"
    "  /Xnxxx         horizontal rules, a tick on every tenth\n"
    "  /Gnn           the rows the rules are laid out for, 1-99 (default 25)\n"
    "  /Ynxxx         vertical guides every 4 columns, a tick every ten\n"
    "  /8             guides every 8 columns\n"
    "  /Lccnxxx$text  a marker line at column cc, its label upward on the left\n"
    "  /Rccnxxx$text  the same, the label on the right; %D1% to %D6% in a label\n"
    "                 become today's date\n"
    "  /Mnxxx         the star table: a score-table grid\n"
    "  /Vfxxx         stripes over every other text row\n"
    "  /C             clear the picture and hide it\n"
    "  /? /H          the help screen in Japanese (/! adds /M)\n"
    "  --show         show the display as it stands on this terminal, at its cell\n"
    "                 size now, without painting or clearing anything\n"
    "  --daily        the line for the shell's start file: paint today's picture\n"
    "                 from the settings file if the display was not painted today,\n"
    "                 without clearing the screen; else show it as --show does\n"
    "  --help         this summary\n"
    "  --version      the version, copyright and licence\n"
    "Line styles: 0 solid, 1 dotted, 2 centre, 3 dashed, 4 one pixel in four.\n"
    "Fill styles: 0 empty, 1 solid, 2 lines, 3 light slashes, 4 slashes,\n"
    "5 backslashes, 6 light backslashes, 7 hatch, 8 cross-hatch, 9 interleave,\n"
    "a wide dots, b close dots, c mok's own pattern.\n"
    "\n"
    "Environment:\n"
    "  MOK_INIT               the settings file; else $XDG_CONFIG_HOME/mok/settings,\n"
    "                         else ~/.config/mok/settings, when it exists\n"
    "  MOK_SCREEN             the display file; else $XDG_STATE_HOME/mok/screen.png,\n"
    "                         else ~/.local/state/mok/screen.png\n"
    "  MOK_CONSOLE            where console control goes; else /dev/tty\n"
    "  MOK_TERMINAL_GRAPHICS  auto (the default), background, cells, picture or\n"
    "                         none: how the picture is shown in the terminal; all\n"
    "                         but picture and none also make its background colour\n"
    "                         the terminal's\n"
    "  TZ                     the time zone of today's date\n"
    "  LC_ALL, LC_CTYPE, LANG a UTF-8 locale gets UTF-8 text and takes UTF-8\n"
    "                         labels; other locales get Shift_JIS with CR LF\n"
    "\n"
    "Exit status: 0 a picture painted or shown; 1 the help screen, /C, a parameter\n"
    "error or a settings file that cannot be opened; 2 the picture could not be\n"
    "written, or (--show) the display file is no picture of mok's; 255 a layer to\n"
    "paint but no display file to keep it in.\n"
    "\n"
    "Every new window: put this line in ~/.bashrc or another shell's start file:\n"
    "  mok --daily\n"
    "\n"
    "The manual: man mok (share/man/man1/mok.1 where mok is installed).\n";

// After the version line, in the form of GNU tools, which scripts and packagers know.
const char licence_text[] =
    "Copyright (C) 2026 the mok developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

// Looks for --show or --daily among the arguments by exact match, so --SHOW or --show=1 is not
// found. The first of the two decides the result, and either one counts as misused when anything
// stands beside it: --show alone gives show, while both "--show /C" and "/C --show" give
// show_misused, and "--daily --show" gives daily_misused.
show_request show_option(int argc, const char* const* argv) {
  // Starts at 1 to pass over the program's name. A null argv, an argc of 0 or 1, or a null entry
  // before argc ends the search without reading further.
  for (int a = 1; argv != nullptr && a < argc && argv[a] != nullptr; ++a) {
    if (std::strcmp(argv[a], "--show") == 0) {
      // An argc of 2 leaves room for the name and one argument, so the option found here is the
      // only one given.
      return argc == 2 ? show_request::show : show_request::show_misused;
    }
    if (std::strcmp(argv[a], "--daily") == 0) {
      return argc == 2 ? show_request::daily : show_request::daily_misused;
    }
  }
  // --help and --version also end here when neither option is present. For "--show --help" this
  // function says show_misused while long_option_text returns the summary, so the order in which a
  // caller asks decides which one counts.
  return show_request::none;
}

// The first of --help and --version wins, wherever it stands: "/C --version --help" gives the
// version. Unlike in show_option, other arguments beside it do not make it misused. The result is
// a string of its own, for the caller to print.
std::optional<std::string> long_option_text(int argc, const char* const* argv) {
  for (int a = 1; argv != nullptr && a < argc && argv[a] != nullptr; ++a) {
    if (std::strcmp(argv[a], "--help") == 0) return std::string(help_text);
    if (std::strcmp(argv[a], "--version") == 0) {
      return std::string("mok ") + mok_version + "\n" + licence_text;
    }
  }
  // No value means that neither option was given, and the arguments are still to be dealt with by
  // the caller.
  return std::nullopt;
}

}  // namespace mok
