// The picture files a terminal reads by path (rxvt-unicode's and mlterm's background): named by
// what they hold, so that a terminal that keeps a picture by its path never shows an old one
// under a new picture's name, and kept in a folder of mok's own as os/kept_files keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/text_encoding.h"

namespace mok {

// The pictures kept in each terminal's folder: the newest, for the windows that still show one
// an earlier run sent (a terminal may read it again when it redraws or is resized).
constexpr std::size_t kept_pictures = 8;
// Nor is any picture taken away within this long of being written or used.
constexpr long picture_grace_seconds = 60;

// The file's name for png: "mok-" and sixteen hexadecimal digits of a hash of it, ".png".
std::string picture_file_name(const std::vector<uint8_t>& png);

// Writes png into folder (absolute; made where missing) under picture_file_name and prunes the
// folder: the picture's path, or nothing where it could not be written or its path holds a byte
// that the sequence naming it could not carry: a control to a terminal reading charset (see
// holds_control), or the ';' that ends the name.  Such a path is not escaped but not used: the
// terminal then gets no picture.
std::optional<std::string> keep_picture(const std::string& folder, const std::vector<uint8_t>& png,
                                        locale_charset charset);

// A PNG of one transparent pixel: for a terminal that takes a picture away only by showing
// another.
std::vector<uint8_t> transparent_pixel_png();

}  // namespace mok
