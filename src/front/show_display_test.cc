#include "front/show_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "mok_process.h"
#include "platform/display_file.h"
#include "platform/terminal_graphics.h"

namespace mok {
namespace {

// --show in-process with the cell placement chosen, the console device a file that the test
// reads back, and nothing on standard output.
struct show_run {
  int status = -1;
  std::string device;  // what the console device received
  std::string error;   // standard error
};

show_run show(const std::string& screen_path) {
  const testing::temp_dir dir;
  const std::string device = dir.file("console");
  show_run r;
  terminal_env env;
  env.choice = "cells";
  {
    console con(::open(device.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600), stdout, false);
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
  // terminal, so it gets the display file itself.
  EXPECT_EQ(on.device, kitty_place_picture(png));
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

}  // namespace
}  // namespace mok
