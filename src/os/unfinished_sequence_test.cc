#include "os/unfinished_sequence.h"

#include <gtest/gtest.h>

#include "escape_sequences.h"
#include "terminal/cell_placement.h"
#include "terminal/kitty/kitty_background.h"
#include "terminal/terminal_graphics.h"

namespace mok {
namespace {

// tmux's side of its passthrough: what it passes on of each DCS "tmux;", ESCs undoubled; false
// when the bytes end inside one or hold anything else.
bool through_tmux(const std::string& bytes, std::string& passed) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.compare(at, 2, "\x1b\\") == 0) {  // a lone ST, which tmux passes over
      at += 2;
      continue;
    }
    if (bytes.compare(at, 7, "\x1bPtmux;") != 0) {
      // A DCS that is no passthrough (one cut off before its "tmux;" was whole), which tmux
      // drops; nothing else is written.
      const std::size_t end = bytes.find("\x1b\\", at + 2);
      if (bytes.compare(at, 2, "\x1bP") != 0 || end == std::string::npos ||
          std::string("tmux;").compare(0, end - at - 2, bytes, at + 2, end - at - 2) != 0) {
        return false;
      }
      at = end + 2;
      continue;
    }
    at += 7;
    for (;;) {
      if (at + 1 >= bytes.size()) return false;
      if (bytes[at] == '\x1b' && bytes[at + 1] == '\x1b') {
        passed += '\x1b';
        at += 2;
      } else if (bytes[at] == '\x1b' && bytes[at + 1] == '\\') {
        at += 2;
        break;
      } else {
        passed += bytes[at++];
      }
    }
  }
  return true;
}

// A cut anywhere in what mok writes, ended as the function says, leaves the terminal outside
// every sequence, and so does tmux's passthrough of it.
TEST(UnfinishedSequence, EveryCutIsEnded) {
  const std::vector<uint8_t> png(9000, 0x5a);
  const std::string picture = kitty_place_picture(png);
  const std::string writes[] = {
      picture,
      kitty_background_messages(png, "", "mok-1", true),
      set_default_background(rgb4{1, 2, 3}) + reset_default_background(),
      "\x1b[2J\x1b[H\x1b[>5l\x1b[?25h",
  };
  for (const std::string& bytes : writes) {
    for (const bool tmux : {false, true}) {
      const std::string all = tmux ? tmux_passthrough(bytes) : bytes;
      for (std::size_t cut = 0; cut <= all.size(); ++cut) {
        // Every cut near an ESC or a BEL, where sequences begin and end, and a few between.
        const std::string near = all.substr(cut < 3 ? 0 : cut - 3, 6);
        if (near.find_first_of("\x1b\a") == std::string::npos && cut % 101 != 0) continue;
        const std::string sent = all.substr(0, cut);
        const std::string ended = sent + unfinished_sequence_end(sent, all.substr(cut));
        if (tmux) {
          std::string passed;
          ASSERT_TRUE(through_tmux(ended, passed)) << "cut at " << cut << " of " << all.size();
          ASSERT_TRUE(testing::outside_every_sequence(passed)) << "cut at " << cut;
        } else {
          ASSERT_TRUE(testing::outside_every_sequence(ended))
              << "cut at " << cut << " of " << all.size();
        }
      }
    }
  }
}

TEST(UnfinishedSequence, WhatEndsEachKindOfCut) {
  struct cut_case {
    const char* sent;
    const char* unsent;
    const char* end;
  };
  const cut_case table[] = {
      {"", "\x1b_Gq=2;AAAA\x1b\\", ""},
      {"\x1b_Gq=2;AA", "AA\x1b\\", "\x1b\\"},  // inside a picture: its terminator
      {"\x1b_Gq=2;AAAA\x1b", "\\", "\\"},      // half the terminator written
      {"\x1b_Gq=2;AAAA\x1b\\",
       "\x1b"
       "8",
       ""},                         // between sequences
      {"\x1b", "7\x1b[H", "\\"},    // a lone ESC: a lone ST after it
      {"\x1b[", "2J\x1b[H", "2J"},  // a CSI: the rest of it
      {"\x1b]11;rgb:1", "1/22/33\x1b\\", "\x1b\\"},
      {"\x1bPtmux;\x1b\x1b_Gq=2;AA", "AA\x1b\x1b\\\x1b\\", "\x1b\x1b\\\x1b\\"},
      {"\x1bPtmux;\x1b", "\x1b_Gq=2;AA", "\x1b\\\x1b\\"},  // between the doubled ESCs
      {"\x1bPtmux;\x1b\x1b_Gq=2;AA\x1b\x1b\\\x1b", "\\", "\x1b\\\x1b\\"},
      {"\x1bPtmux;\x1b\x1b[", "2J\x1b\\", "2J\x1b\\"},
  };
  for (const cut_case& c : table) {
    EXPECT_EQ(unfinished_sequence_end(c.sent, c.unsent), c.end) << c.sent;
  }
}

}  // namespace
}  // namespace mok
