// The ways of showing the picture, in the order they are tried: a terminal's way goes in its own
// folder and takes one line here.
#pragma once

#include <vector>

#include "terminal/terminal_way.h"

namespace mok {

const std::vector<picture_way*>& terminal_ways();

}  // namespace mok
