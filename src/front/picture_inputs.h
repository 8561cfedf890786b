// What a painting run's picture is made from, written down so that a later run can tell that
// the display file already holds the picture it would paint, without painting it.
#pragma once

#include <functional>
#include <string>

#include "front/layer_settings.h"
#include "paint/date_strings.h"

namespace mok {

// Everything the picture and its display file depend on: mok's version (the painter and the
// encoder), the day kept with the picture, and what the options ask to paint as the parser left
// it (the settings file's and the command line's together, a later option of a letter over an
// earlier one, the labels in Shift_JIS) with today's date in the six forms a label may carry.
// Two runs that give the same text paint the same file, byte for byte; so do runs that spell
// the same picture differently.
std::string picture_inputs(const layer_settings& settings, const std::string& painted_on,
                           const date_strings& dates);

// The same for a run that leaves the plane blank and the display off (/C, the parameter error):
// its picture depends on nothing but the version and the day.
std::string dark_picture_inputs(const std::string& painted_on);

// Whether recorded inputs are this version's: the display file that holds them was then
// written by this version's encoder, as a painting run now would write it.
bool recorded_by_this_version(const std::string& inputs);

// What a painting run is handed to find the picture already kept, and gives back.
struct picture_record {
  // Whether the display file holds the picture that these inputs paint, as its record says.
  std::function<bool(const std::string& inputs)> kept;
  std::string inputs;   // the run's own, for the record it writes
  bool reused = false;  // the display file holds the picture, which was therefore not painted
};

}  // namespace mok
