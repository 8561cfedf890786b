// The pictures a showing sends the console's terminal, each made once at the terminal's cell size
// and at the offsets its ways ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graphics/plane.h"
#include "os/console.h"
#include "terminal/terminal_picture.h"
#include "terminal/text_colour.h"

namespace mok {

// The terminal's cell in pixels, where it says.
std::optional<cell_size> console_cell(const console& con);

// The pictures a terminal may be sent, each made at most once: the plane scaled to the
// terminal's cells, black transparent, with or without the transparent margin that kitty's
// window background takes.  The display file itself, whose black is opaque, is never sent.
class terminal_pictures {
 public:
  // plane_of gives the plane when a picture is first made from it, or nullptr where it cannot
  // be had (a display file whose pixels do not decode).  display_png, where given, gives a
  // display file that encode_display_png made of that plane (or nullptr): the picture at the
  // plane's own cells then takes its image data.
  terminal_pictures(std::optional<cell_size> cell, std::function<const plane*()> plane_of,
                    std::function<const std::vector<uint8_t>*()> display_png = {});

  // Whether the plane shows anything on a terminal: false for one that is black all over, and
  // for one that cannot be had.
  bool visible();
  // The picture to send; empty when the plane could not be had.
  const std::vector<uint8_t>& picture(bool margin);
  // The picture with its cells after `left` transparent columns and below `top` transparent
  // rows, without the margin (Konsole's wallpaper) or with it (a kitty window whose cells start
  // that far from its corner); empty when the plane could not be had.
  // It covers `columns` x `rows` cells (see encode_terminal_picture_at).
  const std::vector<uint8_t>& picture_at(int left, int top, bool margin = false, int columns = 80,
                                         int rows = 25);
  // The plane's background colour (palette slot 0); nothing where the plane cannot be had.
  std::optional<rgb4> background();
  // The picture's background (palette slot 0) where it is opaque, the colour beneath the text of
  // the cells it leaves blank; nothing where it is black or the plane cannot be had.
  std::optional<rgb8> opaque_background();
  // From now on the pictures are made at this cell size (the terminal's own, where it told).
  void use_cell(cell_size cell);
  // The plane itself, for a terminal whose picture is laid out its own way; nullptr where it
  // cannot be had.
  const plane* source();
  bool failed() const { return failed_; }

 private:
  std::optional<cell_size> cell_;
  std::function<const plane*()> plane_of_;
  std::function<const std::vector<uint8_t>*()> display_png_;
  std::optional<bool> visible_;
  std::optional<terminal_copy> made_[2];  // without, with the margin
  struct offset_picture {
    int left, top;
    bool margin;
    int columns, rows;
    std::vector<uint8_t> png;
  };
  std::vector<offset_picture> offset_made_;
  std::vector<uint8_t> none_;
  bool failed_ = false;
};

}  // namespace mok
