// What every kind of bad input gets from the built program: a defined result, no crash, and the
// previous picture kept whole wherever the run cannot make a new one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "mok_process.h"
#include "sjis_text.h"

namespace mok::testing {
namespace {

const std::string bgi_error = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";

std::string param_error_text() {
  return crlf(sjis("パラメータが違いますよ～ん\n"));
}

std::vector<std::string> many(int n, const std::string& option) {
  return std::vector<std::string>(static_cast<std::size_t>(n), option);
}

std::vector<std::string> files_below(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    names.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Bad arguments: each gets its status and its output, byte for byte.
TEST(BadInput, Arguments) {
  const std::string kanji_pair = "\x95\x5c";  // 表, whose second byte is a backslash
  struct bad_case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;  // the parameter error's line on standard error, or "" for none
  };
  auto error_line = [](const std::string& shown, const char* expected) {
    return "mok: '" + shown + "': " + expected + "; see 'mok --help'\n";
  };
  const char* const too_many = "at most 59 options fit, those of the settings file included";
  const char* const too_long = "an argument is at most 255 bytes";
  const char* const not_option = "an option is a slash or a hyphen and a letter";
  std::string label_127 = "/L40100f$" + std::string(127, 'A');
  std::string label_128 = "/L40100f$" + std::string(128, 'A');
  std::string label_300 = "/R40100f$" + std::string(300, 'B');
  std::string pair_across_cut = "/L40100f$" + std::string(126, 'A') + kanji_pair + "C";
  std::string date_past_cut = "/L40100f$" + std::string(120, 'A') + "%D3%";
  const bad_case cases[] = {
      {"59 options fit the list", many(59, "/S00f"), 0, ""},
      {"60 options need a 61st entry", many(60, "/S00f"), 1, error_line("/S00f", too_many)},
      {"1000 options", many(1000, "/8"), 1, error_line("/8", too_many)},
      {"help before the options that do not fit",
       [] {
         std::vector<std::string> a = {"/?"};
         auto rest = many(100, "/8");
         a.insert(a.end(), rest.begin(), rest.end());
         return a;
       }(),
       1, ""},
      {"an argument of 255 bytes", {"/L40100f$" + std::string(246, 'x')}, 0, ""},
      {"an argument of 256 bytes",
       {"/L40100f$" + std::string(247, 'x')},
       1,
       error_line("/L40100f$" + std::string(55, 'x') + "...", too_long)},
      {"an argument of 100 KB",
       {std::string(100 * 1024, 'x')},
       1,
       error_line(std::string(64, 'x') + "...", too_long)},
      {"a label of 127 bytes", {label_127}, 0, ""},
      {"a label of 128 bytes is cut", {label_128}, 0, ""},
      {"a label of 237 bytes is cut", {"/R40100f$" + std::string(237, 'B')}, 0, ""},
      {"a label of 300 bytes is an argument too long",
       {label_300},
       1,
       error_line("/R40100f$" + std::string(55, 'B') + "...", too_long)},
      {"a Shift_JIS pair across the cut", {pair_across_cut}, 0, ""},
      {"a date that expands past the label", {date_past_cut}, 0, ""},
      {"invalid Shift_JIS in a label", {"/L40100f$\x81\x20\xff\xfe\x80\x7f\xa0\xfd\x81"}, 0, ""},
      {"a lone lead byte at the label's end", {"/R40100f$AB\x93"}, 0, ""},
      {"bytes that are not options", {"\xff\xfe\x01"}, 1, error_line("\xff\xfe\\x01", not_option)},
      {"an empty argument", {""}, 1, error_line("", not_option)},
  };
  for (const bad_case& c : cases) {
    temp_dir dir;
    const mok_env env = env_in(dir);
    const process_result r = run_mok(c.args, env);
    EXPECT_EQ(r.status, c.status) << c.what;
    if (!c.err.empty()) {
      EXPECT_EQ(r.out, param_error_text()) << c.what;
    } else if (c.status == 0) {
      EXPECT_EQ(r.out, "") << c.what;
      const auto image = read_display_file(env.screen);
      ASSERT_TRUE(image.has_value()) << c.what;
      EXPECT_EQ(image->display_text, "on") << c.what;
    }
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// Bad settings files named by MOK_INIT.
TEST(BadInput, SettingsFiles) {
  temp_dir dir;
  const std::string big_line = "Default=/S00f" + std::string(1 << 20, ' ') + "\n";
  std::string many_lines;
  for (int i = 0; i < 100000; ++i)
    many_lines += "Default=/S00" + std::string(1, "0123456789abcdef"[i % 16]) + "\n";
  std::string garbage;
  std::mt19937 random(7);
  for (int i = 0; i < 65536; ++i) garbage += static_cast<char>(random());
  write_file(dir.file("big_line.ini"), big_line);
  write_file(dir.file("many_lines.ini"), many_lines);
  write_file(dir.file("garbage.ini"), garbage);
  write_file(dir.file("nul.ini"), std::string("Default=/S0\0"
                                              "0f /X1888\n",
                                              21));
  std::filesystem::create_directory(dir.file("folder"));

  const std::string cannot_open_prefix = sjis("設定ファイル ");
  const std::string cannot_open_suffix = crlf(sjis(" が開けません\n"));
  struct settings_case {
    const char* what;
    std::string mok_init;
    int status;
    std::string out;  // exact, or "*" for any
  };
  const settings_case cases[] = {
      {"empty: names no file", "", 1, cannot_open_prefix + cannot_open_suffix},
      {"a folder", dir.file("folder"), 1,
       cannot_open_prefix + dir.file("folder") + cannot_open_suffix},
      {"a missing file", dir.file("missing.ini"), 1,
       cannot_open_prefix + dir.file("missing.ini") + cannot_open_suffix},
      {"a path with a format in it", dir.file("%s%n%s.ini"), 1,
       cannot_open_prefix + dir.file("%s%n%s.ini") + cannot_open_suffix},
      {"binary garbage", dir.file("garbage.ini"), -1, "*"},
      {"100,000 lines, the last one wins", dir.file("many_lines.ini"), 0, ""},
      {"a 1 MB line, read in 255-byte parts", dir.file("big_line.ini"), 0, ""},
      {"a NUL byte ends the value", dir.file("nul.ini"), 1, param_error_text()},
  };
  for (const settings_case& c : cases) {
    mok_env env = env_in(dir);
    env.extra = {"MOK_INIT=" + c.mok_init};
    std::filesystem::remove(env.screen);
    const process_result r = run_mok({}, env);
    if (c.status >= 0) {
      EXPECT_EQ(r.status, c.status) << c.what;
    }
    EXPECT_TRUE(r.status == 0 || r.status == 1) << c.what;
    if (c.out != "*") {
      EXPECT_EQ(r.out, c.out) << c.what;
    }
    if (c.status == 1 && c.out.rfind(cannot_open_prefix, 0) == 0) {
      EXPECT_FALSE(std::filesystem::exists(env.screen)) << c.what;
    }
  }
  // The last of the 100,000 lines sets the background: 99,999 % 16 is 15.
  mok_env env = env_in(dir);
  env.extra = {"MOK_INIT=" + dir.file("many_lines.ini")};
  ASSERT_EQ(run_mok({}, env).status, 0);
  EXPECT_EQ(read_display_file(env.screen)->screen.palette[0], (rgb4{0, 0, 15}));
}

// Bad places for the display file.
TEST(BadInput, DisplayFilePaths) {
  temp_dir dir;
  write_file(dir.file("plain"), "a regular file");
  std::filesystem::create_directory(dir.file("folder"));
  struct path_case {
    const char* what;
    std::string screen;    // MOK_SCREEN, "" for empty
    std::string lands_at;  // where the picture is kept, "" for nowhere
  };
  const path_case cases[] = {
      {"empty counts as unset", "", dir.file("state/mok/screen.png")},
      {"a folder", dir.file("folder"), ""},
      {"under a regular file", dir.file("plain/screen.png"), ""},
      {"in folders that do not exist yet", dir.file("new/deeper/screen.png"),
       dir.file("new/deeper/screen.png")},
      {"a trailing slash", dir.file("new2/"), ""},
  };
  for (const path_case& c : cases) {
    mok_env env = env_in(dir);
    env.screen.clear();
    env.extra = {"MOK_SCREEN=" + c.screen, "XDG_STATE_HOME=" + dir.file("state")};
    // Nothing to paint: the run ends normally with or without a display file.
    const process_result plain = run_mok({}, env);
    EXPECT_EQ(plain.status, 0) << c.what;
    // Something to paint: without a display file, the graphics library's error.
    const process_result paint = run_mok({"/S00f"}, env);
    if (c.lands_at.empty()) {
      EXPECT_EQ(paint.status, 255) << c.what;
      EXPECT_EQ(paint.out, bgi_error) << c.what;
    } else {
      EXPECT_EQ(paint.status, 0) << c.what;
      const auto image = read_display_file(c.lands_at);
      ASSERT_TRUE(image.has_value()) << c.what;
      EXPECT_EQ(image->screen.palette[0], (rgb4{0, 0, 15})) << c.what;
    }
  }
  EXPECT_EQ(read_file(dir.file("plain")), "a regular file");
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

TEST(BadInput, ADisplayFileThatIsNoPictureIsReplacedUnread) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const std::string not_png = "this is not a PNG";
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  const std::string whole = read_file(env.screen).value_or("");
  for (const std::string& before : {not_png, whole.substr(0, whole.size() / 2), std::string()}) {
    write_file(env.screen, before);
    EXPECT_EQ(run_mok({"/S0f0"}, env).status, 0);
    const auto image = read_display_file(env.screen);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->screen.palette[0], (rgb4{0, 15, 0}));
  }
}

TEST(BadInput, StandardOutputClosedOrABrokenPipe) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  struct output_case {
    const char* redirect;
    const char* option;
    int status;
  };
  const std::string unknown_q =
      "mok: '/Q': no such option; the letters are S F X G Y 8 L R M V C ? H; see 'mok --help'\n";
  // The shell runs mok with its standard output closed, or into a pipe whose reader is gone or
  // goes early; pipefail hands back mok's own status.
  const output_case cases[] = {
      {">&-", "/?", 1},
      {">&-", "/Q", 1},
      {">&-", "/S00f", 0},
      {"| true", "/?", 1},
      {"| true", "/Q", 1},
      {"| true", "/S00f", 0},
      {"| head -c 1 >/dev/null", "/?", 1},
  };
  for (const output_case& c : cases) {
    const std::string script = std::string("set -o pipefail; \"$0\" \"$@\" ") + c.redirect;
    const process_result r = run_mok({c.option}, env, {"/bin/bash", "-c", script});
    EXPECT_EQ(r.status, c.status) << c.option << " " << c.redirect;
    EXPECT_EQ(r.err, std::string(c.option) == "/Q" ? unknown_q : "")
        << c.option << " " << c.redirect;
  }
  const auto image = read_display_file(env.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->screen.palette[0], (rgb4{0, 0, 15}));
}

// A reader that keeps opening the display file while runs are killed at random moments never
// finds a torn picture, and a run that ends normally leaves no temporary file behind.
TEST(Faults, KilledRunsNeverShowATornPicture) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      if (read_display_file(env.screen)) {
        ++reads;
      } else {
        ++torn;
      }
    }
  });
  std::mt19937 random(1995);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  const std::vector<std::string> picture = {"/S007",         "/F9112", "/X1888", "/Y2666",
                                            "/L72034f$%D5%", "/M0fff", "/V1222"};
  for (int i = 0; i < 60; ++i) {
    const int pid = spawn_mok(picture, env);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    wait_mok(pid);
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(reads, 0);

  // Killed runs may leave their temporary file; a normal run leaves none of its own.
  for (const std::string& name : files_below(dir.path())) {
    if (name != "screen.png" && name != "console.log") std::filesystem::remove(dir.file(name));
  }
  ASSERT_EQ(run_mok(picture, env).status, 0);
  EXPECT_EQ(files_below(dir.path()), (std::vector<std::string>{"console.log", "screen.png"}));
}

TEST(Faults, RunsAtOnceLeaveOneWholePicture) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  std::vector<int> pids;
  for (int i = 0; i < 16; ++i) {
    const std::string colour = std::string("/S00") + "0123456789abcdef"[i];
    pids.push_back(spawn_mok({colour, "/X1888", "/V1222"}, env));
  }
  for (int pid : pids) EXPECT_EQ(wait_mok(pid), 0);
  const auto image = read_display_file(env.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->display_text, "on");
  EXPECT_EQ(files_below(dir.path()), (std::vector<std::string>{"console.log", "screen.png"}));
}

// A full disk, played by a preloaded library that fails the temporary file's writes: the previous
// picture stays whole, the failure is reported in one line and the status is not 0.
TEST(Faults, AFullDiskKeepsThePreviousPicture) {
  temp_dir dir;
  mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  const std::string before = read_file(env.screen).value_or("");
  // The new picture takes under 2 KB: no room at all, a little, or most of what it needs.
  for (const char* room : {"0", "100", "1000"}) {
    env.extra = {std::string("LD_PRELOAD=") + MOK_FAIL_WRITE,
                 std::string("MOK_TEST_FULL_AFTER=") + room};
    const process_result r = run_mok({"/S0f0", "/F9112", "/X1888", "/Y2666", "/M0fff"}, env);
    EXPECT_EQ(r.status, 2) << room;
    EXPECT_EQ(r.err,
              "mok: cannot write the display file " + env.screen + ": No space left on device\n")
        << room;
    EXPECT_EQ(read_file(env.screen), before) << room;
    EXPECT_EQ(files_below(dir.path()), (std::vector<std::string>{"console.log", "screen.png"}));
  }
}

// The same on a real file system that is full, where this machine lets the test mount one.
TEST(Faults, AFullFileSystemKeepsThePreviousPicture) {
  temp_dir dir;
  const std::string mount_point = dir.file("small");
  std::filesystem::create_directory(mount_point);
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  mok_env env = env_in(dir);
  env.screen = mount_point + "/screen.png";
  EXPECT_EQ(run_mok({"/S00f"}, env).status, 0);
  const std::string before = read_file(env.screen).value_or("");
  // Fill what is left, then paint a picture that no longer fits.
  write_file(mount_point + "/filler", std::string(64 * 1024, 'x'));
  const process_result r = run_mok({"/S007", "/F9112", "/X1888", "/Y2666", "/M0fff"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write the display file"), std::string::npos);
  EXPECT_EQ(read_file(env.screen), before);
  ::umount(mount_point.c_str());
}

// Nothing of the user's goes anywhere but the display file (and its temporary file beside it):
// a run with settings, a dated label and every layer leaves its home as it found it.
TEST(Faults, NothingIsWrittenButTheDisplayFile) {
  temp_dir dir;
  mok_env env = env_in(dir);
  write_file(dir.file("mok.ini"), "Default=/S007 /X1888\n");
  env.extra = {"MOK_INIT=" + dir.file("mok.ini")};
  ASSERT_EQ(run_mok({"/F9112", "/Y2666", "/L72034f$%D5%", "/R08043f$mok", "/M0fff", "/V1222"}, env)
                .status,
            0);
  EXPECT_EQ(files_below(dir.path()),
            (std::vector<std::string>{"console.log", "mok.ini", "screen.png"}));
  EXPECT_EQ(read_file(dir.file("mok.ini")), "Default=/S007 /X1888\n");
}

}  // namespace
}  // namespace mok::testing
