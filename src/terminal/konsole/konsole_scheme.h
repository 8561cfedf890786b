// Konsole's own way to hold a picture beneath all of its text: a colour scheme with a wallpaper,
// switched to from inside the session.  The picture lies 1:1 at the terminal's top-left pixel,
// under full-screen programs, after a screen clear and in the scrollback, in that tab alone.
// This file reads Konsole's configuration text and builds the scheme and the switch; nothing
// here does any I/O.
//
// The user's colours are those of the default profile (konsolerc's DefaultProfile), else
// Konsole's Breeze.  D-Bus is not asked for the session's own profile: Konsole names it only
// until the first switch (an anonymous profile after it), so it would take a memory per tab on
// top of a bus client, and mok links nothing but the C library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/text_colour.h"

namespace mok {

// The scheme Konsole uses where a profile names none, which every Konsole installs.
constexpr const char* konsole_fallback_scheme = "Breeze";

// Every scheme of mok's is named this and 16 hexadecimal digits.
constexpr const char* konsole_scheme_prefix = "mok-wallpaper-";

// The name of mok's scheme for this user's scheme and this picture: the digits are a digest of
// both.  Konsole keeps a scheme it has read under a name for as long as any of its tabs shows
// it, and reads it again only when a tab switches to a name it does not show, so a name must
// never stand for two contents: a tab switched to it, now or later, shows what the name says.
std::string konsole_scheme_name(const std::string& user_scheme, const std::vector<uint8_t>& png);

// Whether a name is one konsole_scheme_name gives.
bool is_mok_scheme(const std::string& name);

// The value of `key` in `[group]` of a KDE configuration file (the last one given), trimmed;
// nothing where it is not there.
std::optional<std::string> ini_value(const std::string& text, const std::string& group,
                                     const std::string& key);

// Whether a name read from a configuration file may stand for a file in a known folder and in
// the switch sent to the terminal: 1 to 200 bytes, no slash, no control byte, no backslash, not
// "." or "..".
bool safe_konsole_name(const std::string& name);

// What a profile sets that matters here.
struct konsole_profile {
  std::string scheme = konsole_fallback_scheme;  // [Appearance] ColorScheme
  int margin = 1;                                // [General] TerminalMargin, pixels
  bool scrolled_lines_strip = true;              // [Scrolling] HighlightScrolledLines
  bool centred = false;                          // [General] TerminalCenter
};
konsole_profile read_konsole_profile(const std::string& text);

// Where the first cell starts, from the terminal's top-left pixel: the margin on each side, and
// at the left the 3-pixel strip that marks lines scrolled in.
struct konsole_offset {
  int x = 0, y = 0;
};
konsole_offset cell_offset(const konsole_profile& profile);

// A colour as a colour scheme or KDE configuration writes it ("255,255,255", with an alpha
// after it or not, or "#ffffff"); nothing for anything else.
std::optional<rgb8> scheme_colour(const std::string& value);

// The colours Konsole draws default text with, as the scheme copy has them: [Foreground] for
// normal text, [ForegroundIntense] for bold, [ForegroundFaint] for faint.
constexpr const char* konsole_text_groups[] = {"Foreground", "ForegroundIntense",
                                               "ForegroundFaint"};

// The user's scheme with the picture at picture_path as its wallpaper, unscaled, anchored at the
// top-left corner: every line of it kept but the wallpaper's own and the description.  Where the
// picture's cells lie on an opaque colour (`under_text`), the default text is readable on it:
// each of konsole_text_groups keeps the user's colour where that is readable there, else it
// becomes black or white (see text_colour_to_set); a colour the scheme does not give counts
// as Konsole's own (black for normal text, else the normal text's).  Nothing where the path
// cannot be written into the scheme (not absolute, a control byte, a backslash, which the file
// format reads as an escape).
std::optional<std::string> wallpaper_scheme(const std::string& user_scheme,
                                            const std::string& picture_path,
                                            std::optional<rgb8> under_text = std::nullopt);

// The switch of the session's colour scheme to `name`.
std::string konsole_scheme_switch(const std::string& name);

}  // namespace mok
