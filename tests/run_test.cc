// The run as a user sees it: the built program, its display file and its console device.
#include <gtest/gtest.h>
#include <poll.h>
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

  const auto image = read_display_image(env.screen);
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
  EXPECT_TRUE(read_display_image(dir.file("state/mok/screen.png")).has_value());

  env.extra = {"-XDG_STATE_HOME"};
  EXPECT_EQ(run_mok({}, env).status, 0);
  EXPECT_TRUE(read_display_image(dir.file(".local/state/mok/screen.png")).has_value());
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

// Runs killed outright, each painting a background of its own so that each must write: one in
// two at a spread-out moment, the other in the middle of its write, where a preloaded library
// holds it.  The display file holds a whole picture after every kill: the one kept before, or
// the new one where the run got past its write.
TEST(Run, AKilledRunLeavesThePreviousPictureWhole) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({"/S000"}, env).status, 0);
  rgb4 kept{0, 0, 0};

  int notify[2];
  ASSERT_EQ(::pipe(notify), 0);  // inherited by the runs: the preload writes to it
  mok_env stalled = env;
  stalled.extra = {std::string("LD_PRELOAD=") + MOK_FAIL_WRITE,
                   "MOK_TEST_STALL_FD=" + std::to_string(notify[1])};
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  for (int i = 0; i < 40; ++i) {
    const rgb4 colour{static_cast<uint8_t>(i / 16), static_cast<uint8_t>(i % 16), 15};
    const std::string option =
        std::string("/S") + "0123456789abcdef"[colour.r] + "0123456789abcdef"[colour.g] + "f";
    const bool in_the_write = i % 2 == 1;
    const int pid = spawn_mok({option}, in_the_write ? stalled : env);
    ASSERT_GT(pid, 0);
    if (in_the_write) {
      pollfd p{notify[0], POLLIN, 0};
      ASSERT_EQ(::poll(&p, 1, 10000), 1) << "run " << i << " never reached the write";
      char byte;
      ASSERT_EQ(::read(notify[0], &byte, 1), 1);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    }
    ::kill(pid, SIGKILL);
    wait_mok(pid);
    const auto image = read_display_image(env.screen);
    ASSERT_TRUE(image.has_value()) << "torn display file after kill " << i;
    EXPECT_EQ(image->display_text, "on");
    const rgb4 now = image->screen.palette[0];
    if (in_the_write) {
      EXPECT_EQ(now, kept) << "kill " << i;
    } else {
      EXPECT_TRUE(now == kept || now == colour) << "kill " << i;
    }
    kept = now;
  }
  ::close(notify[0]);
  ::close(notify[1]);
}

}  // namespace
}  // namespace mok::testing
