/*
 * Checks the escape sequences that place and delete the picture, and the choice of when to send
 * them. The choice depends on the process's environment, so each case runs under a scoped_env that
 * clears the variables concerned and restores them after. The placement is tested from the
 * outside: graphics_commands cuts the byte string back into commands, and decode_base64, written
 * apart from the encoder, turns the joined payloads back into bytes to compare with the input.
 */
#include "platform/terminal_graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace mok {
namespace {

// Sets the environment variables of one case and puts back the old ones afterwards.
class scoped_env {
 public:
  // All the names are saved and cleared before the case's own are set, so a variable of the
  // terminal that runs the tests cannot leak into a case that leaves it out.
  explicit scoped_env(const std::vector<std::pair<const char*, const char*>>& vars) {
    for (const char* name : names_) {
      const char* v = std::getenv(name);
      // The value is copied into a string, since getenv's pointer may not outlive the changes that
      // follow. An unset variable is kept as nullopt, apart from one set to nothing.
      saved_.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : vars) ::setenv(name, value, 1);
  }
  // Runs at the end of each loop pass, so the next case saves the true values again, not those of
  // the case before.
  ~scoped_env() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  static constexpr const char* names_[] = {"MOK_TERMINAL_GRAPHICS", "TERM", "KITTY_WINDOW_ID",
                                           "TERM_PROGRAM",          "TMUX", "STY"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(TerminalGraphics, WhichTerminalsGetThePicture) {
  using vars = std::vector<std::pair<const char*, const char*>>;
  struct test_case {
    vars env;
    bool terminal;
    terminal_graphics expected;
  };
  const terminal_graphics K = terminal_graphics::kitty, N = terminal_graphics::none;
  // The last two cases show that an explicit choice comes before detection: "none" wins over a
  // kitty terminal, and "kitty" wins even with a dumb TERM and no terminal.
  const test_case cases[] = {
      {{{"TERM", "xterm-kitty"}}, true, K},
      {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}, true, K},
      {{{"TERM", "xterm-ghostty"}}, true, K},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "ghostty"}}, true, K},
      {{{"TERM", "xterm-256color"}}, true, N},
      {{}, true, N},
      {{{"TERM", "xterm-kitty"}}, false, N},  // the console device is no terminal
      {{{"TERM", "xterm-kitty"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, true, N},
      {{{"TERM", "xterm-kitty"}, {"STY", "1.pts-0.host"}}, true, N},
      {{{"TERM", "screen-256color"}, {"KITTY_WINDOW_ID", "1"}}, true, N},
      {{{"TERM", "tmux-256color"}, {"KITTY_WINDOW_ID", "1"}}, true, N},
      {{{"MOK_TERMINAL_GRAPHICS", "auto"}, {"TERM", "xterm-kitty"}}, true, K},
      {{{"MOK_TERMINAL_GRAPHICS", "none"}, {"TERM", "xterm-kitty"}}, true, N},
      {{{"MOK_TERMINAL_GRAPHICS", "kitty"}, {"TERM", "dumb"}}, false, K},
  };
  int i = 0;
  for (const test_case& c : cases) {
    scoped_env set(c.env);
    // The case's index is printed because the values compared do not tell which row failed.
    EXPECT_EQ(choose_terminal_graphics(c.terminal), c.expected) << "case " << i;
    ++i;
  }
}

TEST(TerminalGraphics, Base64) {
  // The lengths cover each remainder of division by three, and so two, one and no padding signs.
  // The last input has bytes above 0x7F, which would go wrong if they were widened as signed.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size()), out);
  }
}

// Collects six bits a digit and gives out a byte whenever eight are there. "Zg==" gives 25 and 32,
// together 0x660 in twelve bits: the top eight are 0x66, "f", the four left over are dropped, and
// the first "=" ends the loop.
std::string decode_base64(const std::string& s) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      break;
    // Bits already given out are pushed off the top of the unsigned accumulator, and the mask
    // below hides those still there.
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// The escape sequences of one placement, split into their control keys and payloads.
struct chunk {
  std::string keys, payload;
};
// Text outside the graphics sequences, such as the cursor moves, is skipped. A command without a
// semicolon, as the delete is, comes back with all of its body as keys and an empty payload.
std::vector<chunk> graphics_commands(const std::string& bytes) {
  std::vector<chunk> out;
  std::size_t at = 0;
  while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
    const std::size_t end = bytes.find("\x1b\\", at);
    const std::string body = bytes.substr(at + 3, end - at - 3);
    const std::size_t semi = body.find(';');
    out.push_back({body.substr(0, semi), semi == std::string::npos ? "" : body.substr(semi + 1)});
    at = end + 2;
  }
  return out;
}

TEST(TerminalGraphics, PlacementIsChunkedAndDecodesToThePng) {
  std::vector<uint8_t> png(10000);
  // The i / 300 term keeps the chunks distinct. A full chunk carries 3072 bytes, twelve times 256,
  // so i * 7 alone would repeat exactly from chunk to chunk and a swapped pair would go unseen.
  for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<uint8_t>(i * 7 + i / 300);
  const std::string bytes = kitty_place_picture(png);

  // The cursor is saved, moved to the corner, and restored at the end.
  EXPECT_EQ(bytes.substr(0, 5),
            "\x1b"
            "7\x1b[H");
  EXPECT_EQ(bytes.substr(bytes.size() - 2),
            "\x1b"
            "8");

  const std::vector<chunk> commands = graphics_commands(bytes);
  ASSERT_EQ(commands.size(), 5u);  // a delete, then 13336 base64 bytes in four chunks
  // 7171947 is kitty_image_id, 0x6d6f6b, in decimal.
  EXPECT_EQ(commands[0].keys, "a=d,d=I,i=7171947,q=2");
  EXPECT_EQ(commands[1].keys, "a=T,f=100,i=7171947,c=80,r=25,z=-1073741825,C=1,q=2,m=1");
  EXPECT_EQ(commands[2].keys, "q=2,m=1");
  EXPECT_EQ(commands[3].keys, "q=2,m=1");
  EXPECT_EQ(commands[4].keys, "q=2,m=0");
  std::string payload;
  // Starts at 1 to pass over the delete. The first three chunks are full, and the last holds the
  // 1048 characters left of 13336.
  for (std::size_t i = 1; i < commands.size(); ++i) {
    EXPECT_LE(commands[i].payload.size(), 4096u);
    if (i + 1 < commands.size()) {
      EXPECT_EQ(commands[i].payload.size(), 4096u);
    }
    payload += commands[i].payload;
  }
  EXPECT_EQ(decode_base64(payload), std::string(png.begin(), png.end()));
}

// Three bytes make four characters, so a single command must carry both the placement's keys and
// the m=0 that ends it.
TEST(TerminalGraphics, ASmallPictureIsOneChunk) {
  const std::vector<uint8_t> png = {1, 2, 3};
  const std::vector<chunk> commands = graphics_commands(kitty_place_picture(png));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_NE(commands[1].keys.find("a=T,"), std::string::npos);
  EXPECT_EQ(commands[1].keys.substr(commands[1].keys.size() - 3), "m=0");
}

TEST(TerminalGraphics, DeleteRemovesThePicturesImage) {
  EXPECT_EQ(kitty_delete_picture(), "\x1b_Ga=d,d=I,i=7171947,q=2\x1b\\");
}

}  // namespace
}  // namespace mok
