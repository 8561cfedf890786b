#include "front/show_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

#include "display_format/display_png.h"
#include "display_format/png_encode.h"
#include "png_reader.h"
#include "temp_dir.h"
#include "terminal/cell_placement.h"
#include "terminal/kitty/kitty_background.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_picture.h"

namespace mok {
namespace {

// --show in-process with the cell placement chosen, the console device a file that the test
// reads back, and nothing on standard output.
struct show_run {
  int status = -1;
  std::string device;  // what the console device received
  std::string error;   // standard error
};

show_run show(const std::string& screen_path, const char* way = "cells") {
  const testing::temp_dir dir;
  const std::string device = dir.file("console");
  show_run r;
  terminal_env env;
  env.choice = way;
  {
    console con(::open(device.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600), stdout,
                locale_charset::single_byte, stderr);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    r.status = show_display(screen_path, con, env);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "--show prints nothing";
    r.error = ::testing::internal::GetCapturedStderr();
  }
  r.device = testing::read_file(device).value_or("");
  return r;
}

plane painted(bool on) {
  plane p;
  p.palette = default_palette;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i % 7);
  p.display_on = on;
  return p;
}

TEST(ShowDisplay, TheDisplayAsItStands) {
  const testing::temp_dir dir;
  const std::string path = dir.file("screen.png");
  const std::vector<uint8_t> png = encode_display_png(painted(true));
  testing::write_file(path, std::string(png.begin(), png.end()));
  const show_run on = show(path);
  EXPECT_EQ(on.status, 0);
  EXPECT_EQ(on.error, "");
  // Only the picture: no screen clear, no cursor, no function-key line.  The device is no
  // terminal, so it gets the plane at its own cells, black transparent.
  EXPECT_EQ(on.device,
            kitty_place_picture(encode_terminal_picture(painted(true), plane_cell, false)));
  EXPECT_EQ(testing::read_file(path), std::string(png.begin(), png.end())) << "untouched";

  const std::vector<uint8_t> off = encode_display_png(painted(false));
  testing::write_file(path, std::string(off.begin(), off.end()));
  const show_run dark = show(path);
  EXPECT_EQ(dark.status, 0);
  EXPECT_EQ(dark.device, kitty_delete_picture());

  const show_run none = show(dir.file("never-painted.png"));
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.device, kitty_delete_picture());
  EXPECT_FALSE(testing::read_file(dir.file("never-painted.png"))) << "no file is made";
}

TEST(ShowDisplay, AFileThatIsNoPictureOfMoksIsLeftAlone) {
  const testing::temp_dir dir;
  const std::vector<uint8_t> png = encode_display_png(painted(true));
  const std::string whole(png.begin(), png.end());
  const std::pair<const char*, std::string> cases[] = {
      {"text", "not a picture\n"},
      {"empty", ""},
      {"truncated", whole.substr(0, whole.size() / 2)},
      {"without its end", whole.substr(0, whole.size() - 12)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    testing::write_file(path, bytes);
    const show_run r = show(path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.device, "") << "nothing sent to the terminal";
    EXPECT_EQ(r.error.rfind("mok: the display file " + path + " is not a picture of mok's: ", 0),
              0u)
        << r.error;
    EXPECT_EQ(std::count(r.error.begin(), r.error.end(), '\n'), 1);
    EXPECT_EQ(testing::read_file(path), bytes) << "left as it was";
  }
  const show_run folder = show(dir.path());
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.device, "");
}

// The image data of a display file replaced by bytes that are no deflate stream, its CRC made
// right again: the chunks are whole, the pixels do not decode.
void spoil_image_data(std::vector<uint8_t>& png) {
  const char idat[] = "IDAT";
  const std::size_t at =
      static_cast<std::size_t>(std::search(png.begin(), png.end(), idat, idat + 4) - png.begin());
  const std::size_t length = std::size_t{png[at - 4]} << 24 | std::size_t{png[at - 3]} << 16 |
                             std::size_t{png[at - 2]} << 8 | png[at - 1];
  std::fill(png.begin() + at + 4, png.begin() + at + 4 + length, 0xFF);
  const auto crc = static_cast<uint32_t>(crc32(0, &png[at], static_cast<uInt>(length + 4)));
  for (int i = 0; i < 4; ++i) png[at + 4 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// The background as kitty is sent it, its upload's name taken from what was sent.
std::string background_of(const std::vector<uint8_t>& png, const std::string& sent) {
  const std::string key = "\"async\":\"";
  const std::size_t at = sent.find(key);
  if (at == std::string::npos) return "(no upload in " + sent.substr(0, 80) + ")";
  const std::size_t end = sent.find('"', at + key.size());
  return kitty_background_messages(png, "", sent.substr(at + key.size(), end - at - key.size()),
                                   true);
}

// Image data that does not decode leaves nothing to send, whatever copy an older run kept in the
// file and whether the picture needs scaling or not.
TEST(ShowDisplay, NothingIsSentOfAPictureWhoseImageDataIsDamaged) {
  const testing::temp_dir dir;
  const std::string path = dir.file("screen.png");
  const plane p = painted(true);
  for (const bool kept : {true, false}) {
    std::vector<uint8_t> png = encode_display_png(p);
    spoil_image_data(png);
    if (kept) {
      png = testing::with_kept_copy(png, 8, 16, 3, encode_terminal_picture(p, plane_cell, true));
    }
    testing::write_file(path, std::string(png.begin(), png.end()));
    for (const char* way : {"background", "cells"}) {
      SCOPED_TRACE(std::string(way) + (kept ? ", a copy kept" : ""));
      const show_run r = show(path, way);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.device, "") << "nothing sent";
      EXPECT_NE(r.error.find("is not a picture of mok's: its image data is damaged"),
                std::string::npos)
          << r.error;
    }
  }
}

// A copy kept by an older run is no proof of itself: what is sent is made from the plane, whatever
// the copy says.
TEST(ShowDisplay, AKeptCopyThatLiesIsNotSent) {
  const testing::temp_dir dir;
  const std::string path = dir.file("screen.png");
  const plane p = painted(true);
  const std::vector<uint8_t> honest = encode_terminal_picture(p, plane_cell, true);
  std::vector<uint8_t> junk(png_signature, png_signature + 8);
  const std::string escapes = "\x1b]0;pwned\a\x1b[2J\x1b\\";
  junk.insert(junk.end(), escapes.begin(), escapes.end());
  // An IHDR that claims 65535x65535, and nothing else.
  std::vector<uint8_t> claiming(png_signature, png_signature + 8);
  const uint8_t huge_header[13] = {0, 0, 255, 255, 0, 0, 255, 255, 4, 3, 0, 0, 0};
  append_png_chunk(claiming, "IHDR", huge_header, sizeof huge_header);
  append_png_chunk(claiming, "IEND", nullptr, 0);
  plane other = p;
  other.pixels.fill(3);
  std::vector<uint8_t> large = encode_terminal_picture(p, plane_cell, true);
  large.resize(large.size() + std::size_t{4} * 1024 * 1024, 'A');
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"escape-sequence junk", junk},
      {"a header that claims 65535x65535", claiming},
      {"a 16x16 copy, to be stretched", encode_terminal_picture(p, {16, 16}, true)},
      {"another picture", encode_terminal_picture(other, plane_cell, true)},
      {"4 MB", large},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> png =
        testing::with_kept_copy(encode_display_png(p), 8, 16, 3, bytes);
    testing::write_file(path, std::string(png.begin(), png.end()));
    const show_run r = show(path, "background");
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.device, background_of(honest, r.device));
  }
}

}  // namespace
}  // namespace mok
