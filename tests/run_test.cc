// The run as a user sees it: the built program, its display file and its console device.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "mok_process.h"

namespace mok::testing {
namespace {

const std::string clear_screen = "\x1b[2J\x1b[H";
const std::string cursor_off = "\x1b[>5h\x1b[?25l";
const std::string cursor_on = "\x1b[>5l\x1b[?25h";
const std::string keys_off = "\x1b[>1h";
const std::string keys_on = "\x1b[>1l";

bool all_slot(const plane& p, uint8_t slot) {
  for (uint8_t v : p.pixels) {
    if (v != slot) return false;
  }
  return true;
}

TEST(Run, NoOptionsLeavesABlankPictureShown) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const process_result r = run_mok({}, env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  const auto image = read_display_file(env.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->bit_depth, 4);
  EXPECT_EQ(image->colour_type, 3);  // indexed colour
  EXPECT_EQ(image->palette_entries, 16);
  EXPECT_EQ(image->display_text, "on");
  EXPECT_TRUE(all_slot(image->screen, 0));
  EXPECT_EQ(image->screen.palette[0], (rgb4{0, 0, 0}));

  // The run clears the screen; starting the graphics system clears it again and hides the
  // cursor and the function-key line; the run then shows both again.
  EXPECT_EQ(read_file(env.console).value_or("?"),
            clear_screen + clear_screen + cursor_off + keys_off + cursor_on + keys_on);
}

TEST(Run, DisplayFileDirectoriesAreMade) {
  temp_dir dir;
  mok_env env = env_in(dir);
  env.screen.clear();
  env.extra = {"XDG_STATE_HOME=" + dir.file("state")};
  EXPECT_EQ(run_mok({}, env).status, 0);
  EXPECT_TRUE(read_display_file(dir.file("state/mok/screen.png")).has_value());

  env.extra = {"-XDG_STATE_HOME"};
  EXPECT_EQ(run_mok({}, env).status, 0);
  EXPECT_TRUE(read_display_file(dir.file(".local/state/mok/screen.png")).has_value());
}

TEST(Run, DisplayFileThatCannotBeMadeEndsNormallyWhenNothingIsPainted) {
  temp_dir dir;
  mok_env env = env_in(dir);
  write_file(dir.file("plain"), "not a folder");
  // A path under a regular file fails even for root.
  env.screen = dir.file("plain/screen.png");
  const process_result r = run_mok({}, env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir.file("plain")), "not a folder");
  // The graphics system never started, so it sent nothing of its own.
  EXPECT_EQ(read_file(env.console).value_or("?"), clear_screen + cursor_on + keys_on);
}

TEST(Run, AKilledRunLeavesThePreviousPictureWhole) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({}, env).status, 0);
  const std::string first = read_file(env.screen).value_or("");
  ASSERT_FALSE(first.empty());

  // Kill runs at spread-out moments, some of them while the picture is being written.
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  for (int i = 0; i < 40; ++i) {
    const int pid = spawn_mok({}, env);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    wait_mok(pid);
    const auto image = read_display_file(env.screen);
    ASSERT_TRUE(image.has_value()) << "torn display file after kill " << i;
    EXPECT_EQ(image->display_text, "on");
  }
}

}  // namespace
}  // namespace mok::testing
