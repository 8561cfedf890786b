// For the painter's tests: a started graphics system whose plane the tests read back, with its
// console output thrown away, and the plane shown as rows of characters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/plane.h"
#include "os/console.h"

namespace mok {

// Compares every pixel of the plane with want(x, y): the slot expected there, or -1 where any
// will do.  The first pixel that differs is reported as a failure, with what was being drawn;
// the count of those that differ comes back.
template <typename F>
int plane_mismatches(const plane& p, F want, const std::string& what) {
  int bad = 0;
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      const int w = want(x, y);
      if (w >= 0 && p.at(x, y) != w && bad++ == 0) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(p.at(x, y))
                      << ", expected " << w;
      }
    }
  }
  return bad;
}

// Where two planes first differ, or "" when they agree.
inline std::string first_difference(const plane& a, const plane& b) {
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      if (a.at(x, y) != b.at(x, y)) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + std::to_string(a.at(x, y)) + " against " + std::to_string(b.at(x, y));
      }
    }
  }
  return "";
}

class test_screen {
 public:
  test_screen()
      : out_{std::tmpfile()},
        con_(-1, out_.file, locale_charset::single_byte),
        g_(con_, [] { return true; }) {
    int16_t driver = PC98_DRIVER;
    int16_t mode = PC98_640x400;
    g_.initgraph(&driver, &mode, "");
  }

  graphics& g() { return g_; }
  console& con() { return con_; }
  const plane& screen() const { return g_.screen(); }
  uint8_t at(int x, int y) const { return g_.screen().at(x, y); }

  // Every pixel in one slot, so that a layer's untouched pixels stand apart from slot 0.
  void fill(uint8_t slot) { g_.screen().pixels.fill(slot); }

  // Pixels as characters, one per pixel: '.' for slot 0, else the slot's hex digit.
  std::string row(int y, int x0, int x1) const {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += slot_char(at(x, y));
    return s;
  }
  std::string column(int x, int y0, int y1) const {
    std::string s;
    for (int y = y0; y <= y1; ++y) s += slot_char(at(x, y));
    return s;
  }
  // The window of width by height pixels from (x0, y0), a row of characters each.
  std::vector<std::string> window(int x0, int y0, int width, int height) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + height; ++y) rows.push_back(row(y, x0, x0 + width - 1));
    return rows;
  }

 private:
  static char slot_char(uint8_t slot) { return slot == 0 ? '.' : "0123456789abcdef"[slot & 15]; }

  // Closed only after the console, which may still flush into it.
  struct owned_file {
    std::FILE* file;
    ~owned_file() {
      if (file) std::fclose(file);
    }
  };

  owned_file out_;
  console con_;
  graphics g_;
};

}  // namespace mok
