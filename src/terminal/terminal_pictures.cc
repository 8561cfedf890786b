/*
 * Turns one plane into the PNGs a terminal is sent, encoding each on first request and keeping it
 * for repeats. The plane comes through a callback that may yield null; the picture calls,
 * visible() and source() then set failed_, which nothing here clears. Stored pictures depend on
 * the cell size, so a new size drops them, while the answer of visible() stays.
 */
#include "terminal/terminal_pictures.h"

#include <utility>

namespace mok {

std::optional<cell_size> console_cell(const console& con) {
  const std::optional<console::window_size> size = con.terminal_size();
  if (!size) return std::nullopt;
  return cell_size_of(size->columns, size->rows, size->x_pixels, size->y_pixels);
}

terminal_pictures::terminal_pictures(std::optional<cell_size> cell,
                                     std::function<const plane*()> plane_of,
                                     std::function<const std::vector<uint8_t>*()> display_png)
    : cell_(cell), plane_of_(std::move(plane_of)), display_png_(std::move(display_png)) {}

bool terminal_pictures::visible() {
  if (!visible_) {
    if (const plane* p = plane_of_ ? plane_of_() : nullptr) {
      visible_ = shows_anything(*p);
    } else {
      failed_ = true;
      visible_ = false;
    }
  }
  return *visible_;
}

const std::vector<uint8_t>& terminal_pictures::picture(bool margin) {
  std::optional<terminal_copy>& slot = made_[margin ? 1 : 0];
  if (!slot) {
    // The slot is filled before the plane is asked for, so a failure leaves an empty picture that
    // later calls return without another try, until use_cell resets it.
    slot = terminal_copy{cell_.value_or(plane_cell), margin, {}};
    if (const plane* p = plane_of_ ? plane_of_() : nullptr) {
      // At the plane's own cells the display file's image data is the picture's.
      const std::vector<uint8_t>* file =
          slot->cell == plane_cell && !margin && display_png_ ? display_png_() : nullptr;
      if (file != nullptr) slot->png = terminal_picture_reusing(*p, *file);
      // Also the fallback where reusing the file's data came back empty.
      if (slot->png.empty()) slot->png = encode_terminal_picture(*p, slot->cell, margin);
    } else {
      failed_ = true;
    }
  }
  return slot->png;
}

const plane* terminal_pictures::source() {
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr) failed_ = true;
  return p;
}

std::optional<rgb4> terminal_pictures::background() {
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr) return std::nullopt;
  return p->palette[0];
}

const std::vector<uint8_t>& terminal_pictures::picture_at(int left, int top, bool margin,
                                                          int columns, int rows) {
  // The default placement shares picture()'s slots, so it is not encoded a second time here.
  if (left == 0 && top == 0 && columns == 80 && rows == 25) return picture(margin);
  for (const offset_picture& o : offset_made_) {
    if (o.left == left && o.top == top && o.margin == margin && o.columns == columns &&
        o.rows == rows) {
      return o.png;
    }
  }
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  // Unlike in picture(), this failure is not stored: the next call asks for the plane again.
  if (p == nullptr) {
    failed_ = true;
    return none_;
  }
  offset_made_.push_back({left, top, margin, columns, rows,
                          encode_terminal_picture_at(*p, cell_.value_or(plane_cell), left, top,
                                                     margin, columns, rows)});
  // The reference holds only until another placement is added, which may move the elements, or
  // use_cell clears them.
  return offset_made_.back().png;
}

void terminal_pictures::use_cell(cell_size cell) {
  // An unset cell_ counts as a change even when the new size equals plane_cell.
  if (cell_ && cell_->width == cell.width && cell_->height == cell.height) return;
  cell_ = cell;
  made_[0].reset();
  made_[1].reset();
  offset_made_.clear();
}

std::optional<rgb8> terminal_pictures::opaque_background() {
  const plane* p = plane_of_ ? plane_of_() : nullptr;
  if (p == nullptr || is_black(*p, 0)) return std::nullopt;
  return rgb8_of(p->palette[0]);
}

}  // namespace mok
