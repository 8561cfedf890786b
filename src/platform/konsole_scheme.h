// Konsole's own way to hold a picture beneath all of its text: a colour scheme with a wallpaper,
// switched to from inside the session.  The picture lies 1:1 at the terminal's top-left pixel,
// under full-screen programs, after a screen clear and in the scrollback, in that tab alone.
// This file reads Konsole's configuration text and builds the scheme, the switch and mok's
// record of which scheme each session shows; nothing here does any I/O.
//
// The user's colours are those of the default profile (konsolerc's DefaultProfile), else
// Konsole's Breeze.  D-Bus is not asked for the session's own profile: Konsole names it only
// until the first switch (an anonymous profile after it), so it would take a memory per tab on
// top of a bus client, and mok links nothing but the C library.
#pragma once

#include <optional>
#include <string>

namespace mok {

// The scheme Konsole uses where a profile names none, which every Konsole installs.
constexpr const char* konsole_fallback_scheme = "Breeze";

// mok's two schemes: each run writes the one its session does not show, since Konsole does not
// read a scheme again when the name it switches to is the one it shows.
constexpr const char* konsole_scheme_names[2] = {"mok-wallpaper-a", "mok-wallpaper-b"};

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

// The user's scheme with the picture at picture_path as its wallpaper, unscaled, anchored at the
// top-left corner: every line of it kept but the wallpaper's own and the description.  Nothing
// where the path cannot be written into the scheme (not absolute, a control byte, a backslash,
// which the file format reads as an escape).
std::optional<std::string> wallpaper_scheme(const std::string& user_scheme,
                                            const std::string& picture_path);

// The switch of the session's colour scheme to `name`.
std::string konsole_scheme_switch(const std::string& name);

// mok's record of the schemes the sessions show: a line each, "key index", the newest first.
// The key of a session: its D-Bus service and session path as Konsole gives them to the shell,
// or "-" where they are missing or not plain text.
std::string konsole_session_key(const std::string& service, const std::string& session);
// Which of konsole_scheme_names the record says the session shows, or -1.
int shown_scheme(const std::string& records, const std::string& key);
// The record with the session showing `index` (-1: none of mok's), first; the sessions the record
// keeps are the newest 64.
std::string with_shown_scheme(const std::string& records, const std::string& key, int index);

}  // namespace mok
