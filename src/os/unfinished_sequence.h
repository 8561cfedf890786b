// The end of an escape sequence that a write to the terminal was cut off in, so that a run ended
// by a signal never leaves the terminal inside a string (a picture's APC, kitty's DCS, an OSC),
// where it would swallow whatever the shell writes next.  Nothing here does any I/O.
#pragma once

#include <string>
#include <string_view>

namespace mok {

// The bytes to write after `sent`, the part of a write that reached the terminal, so that the
// terminal is outside any sequence again; `unsent` is the rest of that write.  A string is ended
// with its terminator (ESC \), a short sequence (ESC 7, a CSI) with the rest of it.  Inside
// tmux's passthrough (a DCS "tmux;" in which every ESC is doubled) the wrapped sequence is ended
// in its doubled form and then the passthrough.  Empty where the cut lies between sequences.
std::string unfinished_sequence_end(std::string_view sent, std::string_view unsent);

}  // namespace mok
