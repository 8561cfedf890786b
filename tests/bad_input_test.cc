// What every kind of bad input gets from the built program: a defined result, no crash, and the
// previous picture kept whole wherever the run cannot make a new one.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "display_format/display_png.h"
#include "display_format/png_encode.h"
#include "escape_sequences.h"
#include "fake_kitty.h"
#include "mok_process.h"
#include "os/display_file.h"
#include "png_reader.h"
#include "pseudo_terminal.h"
#include "sjis_text.h"
#include "terminal/cell_placement.h"
#include "terminal/kitty/kitty_windows.h"
#include "terminal/terminal_graphics.h"
#include "terminal/terminal_picture.h"

namespace mok::testing {
namespace {

const std::string bgi_error = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";

// The parameter error's line on standard error for /Q.
const std::string unknown_q_line =
    "mok: '/Q': no such option; the letters are S F X G Y 8 L R M V C ? H; see 'mok --help'\n";

std::vector<std::string> many(int n, const std::string& option) {
  return std::vector<std::string>(static_cast<std::size_t>(n), option);
}

// Every name below dir, links not followed (a loop of links is listed like any other).
std::vector<std::string> files_below(const std::string& dir) {
  std::vector<std::string> names;
  std::vector<std::filesystem::path> folders = {dir};
  while (!folders.empty()) {
    const std::filesystem::path folder = folders.back();
    folders.pop_back();
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().lexically_relative(dir).string());
      if (!e.is_symlink() && e.is_directory()) folders.push_back(e.path());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A Unix socket bound at path, left there when the descriptor closes.
void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

// What stands at a path, its links not followed: kind, inode and permission bits, or 0.
struct node {
  mode_t mode = 0;
  ino_t inode = 0;
  bool operator==(const node& o) const { return mode == o.mode && inode == o.inode; }
};
node node_at(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {st.st_mode, st.st_ino};
}

// The temporary files of the display left in a folder.
std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(display_temporary_prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Makes the folder and mounts a 64 KB tmpfs on it; false where this machine allows no mount.
bool mount_small_tmpfs(const std::string& folder) {
  std::filesystem::create_directories(folder);
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Keeps opening the display file on a thread of its own, counting whole pictures and torn ones,
// until it is stopped or goes out of scope.
class picture_reader {
 public:
  explicit picture_reader(std::string path)
      : path_(std::move(path)), thread_([this] {
          while (!done_) {
            if (read_display_image(path_)) {
              ++reads_;
            } else {
              ++torn_;
            }
          }
        }) {}
  ~picture_reader() { stop(); }
  picture_reader(const picture_reader&) = delete;
  picture_reader& operator=(const picture_reader&) = delete;
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int reads() const { return reads_; }
  int torn() const { return torn_; }

 private:
  const std::string path_;
  std::atomic<bool> done_{false};
  std::atomic<int> reads_{0}, torn_{0};
  std::thread thread_;  // last, so that it starts once the rest is in place
};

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
      const auto image = read_display_image(env.screen);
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
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  make_socket(dir.file("socket"));
  write_file(dir.file("real.ini"), "Default=/S00f\n");
  std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
  std::filesystem::create_symlink("/dev/zero", dir.file("zero.ini"));

  const std::string cannot_open_prefix = sjis("設定ファイル ");
  const std::string cannot_open_suffix = crlf(sjis(" が開けません\n"));
  struct settings_case {
    const char* what;
    std::string mok_init;
    int status;
    std::string out;  // exact, or "*" for any
    std::string err;  // the reason on standard error after the name, or "*" for any
  };
  const std::string missing = "No such file or directory";
  const settings_case cases[] = {
      {"empty: names no file", "", 1, cannot_open_prefix + cannot_open_suffix,
       "MOK_INIT is empty; unset it or name a file"},
      {"a folder", dir.file("folder"), 1,
       cannot_open_prefix + dir.file("folder") + cannot_open_suffix, "it is a folder"},
      {"a missing file", dir.file("missing.ini"), 1,
       cannot_open_prefix + dir.file("missing.ini") + cannot_open_suffix, missing},
      {"a path with a format in it", dir.file("%s%n%s.ini"), 1,
       cannot_open_prefix + dir.file("%s%n%s.ini") + cannot_open_suffix, missing},
      {"binary garbage", dir.file("garbage.ini"), -1, "*", "*"},
      {"100,000 lines, the last one wins", dir.file("many_lines.ini"), 0, "", ""},
      {"a 1 MB line, read in 255-byte parts", dir.file("big_line.ini"), 0, "", ""},
      {"a NUL byte ends the value", dir.file("nul.ini"), 1, param_error_text(), "*"},
      // Nothing but a regular file is read; nothing else is waited on.
      {"a FIFO with no writer", dir.file("fifo"), 1,
       cannot_open_prefix + dir.file("fifo") + cannot_open_suffix, "it is a FIFO"},
      {"a device that never ends", "/dev/zero", 1,
       cannot_open_prefix + "/dev/zero" + cannot_open_suffix, "it is a character device"},
      {"a link to that device", dir.file("zero.ini"), 1,
       cannot_open_prefix + dir.file("zero.ini") + cannot_open_suffix, "it is a character device"},
      {"a socket", dir.file("socket"), 1,
       cannot_open_prefix + dir.file("socket") + cannot_open_suffix, "it is a socket"},
      {"a link to a regular file", dir.file("link.ini"), 0, "", ""},
      {"control bytes in the path are shown escaped", "/no/\x1b]0;PWNED\a\x1b[2J\n\x7f", 1,
       cannot_open_prefix + "/no/\\x1b]0;PWNED\\x07\\x1b[2J\\x0a\\x7f" + cannot_open_suffix,
       missing},
  };
  for (const settings_case& c : cases) {
    mok_env env = env_in(dir);
    env.extra = {"MOK_INIT=" + c.mok_init};
    env.timeout_ms = 10000;
    std::filesystem::remove(env.screen);
    const process_result r = run_mok({}, env);
    ASSERT_FALSE(r.timed_out) << c.what;
    if (c.status >= 0) {
      EXPECT_EQ(r.status, c.status) << c.what;
    }
    EXPECT_TRUE(r.status == 0 || r.status == 1) << c.what;
    if (c.out != "*") {
      EXPECT_EQ(r.out, c.out) << c.what;
    }
    // A file that cannot be opened is named (an empty name by its variable) with the reason.
    if (c.err == "") {
      EXPECT_EQ(r.err, "") << c.what;
    } else if (c.err != "*") {
      const std::string named =
          c.mok_init.empty()
              ? ""
              : " " + std::string(c.out.substr(
                          cannot_open_prefix.size(),
                          c.out.size() - cannot_open_prefix.size() - cannot_open_suffix.size()));
      EXPECT_EQ(r.err, "mok: cannot open the settings file" + named + ": " + c.err + "\n")
          << c.what;
    }
    if (c.status == 1 && c.out.rfind(cannot_open_prefix, 0) == 0) {
      EXPECT_FALSE(std::filesystem::exists(env.screen)) << c.what;
    }
  }
  // The last of the 100,000 lines sets the background: 99,999 % 16 is 15.
  mok_env env = env_in(dir);
  env.extra = {"MOK_INIT=" + dir.file("many_lines.ini")};
  ASSERT_EQ(run_mok({}, env).status, 0);
  EXPECT_EQ(read_display_image(env.screen)->screen.palette[0], (rgb4{0, 0, 15}));
}

// A display path that can hold no picture, seen through every way a run can end: nothing to
// paint ends normally, something to paint gets the graphics library's error, /C and the parameter
// error end as always, each failure says on standard error which path and why (a path of any
// length by its first kilobyte), and nothing in the folder is made, replaced or written through.
void expect_unusable(const temp_dir& dir, const std::string& what, const std::string& screen,
                     const std::string& reason) {
  mok_env env = env_in(dir);
  env.screen.clear();
  env.extra = {"MOK_SCREEN=" + screen};
  env.timeout_ms = 10000;
  write_file(env.console, "");
  const std::vector<std::string> before = files_below(dir.path());
  const node was = node_at(screen);
  struct run_case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string shown = screen.size() > 1024 ? screen.substr(0, 1024) + "..." : screen;
  const std::string not_off =
      "mok: cannot leave the display file " + shown + " blank and off: " + reason + "\n";
  const run_case runs[] = {{{}, 0, "", ""},
                           {{"/S00f"},
                            255,
                            bgi_error,
                            "mok: cannot use " + shown + " as the display file: " + reason + "\n"},
                           {{"/C"}, 1, "", not_off},
                           {{"/Q"}, 1, param_error_text(), unknown_q_line + not_off}};
  for (const run_case& run : runs) {
    const std::string args = run.args.empty() ? "(no options)" : run.args[0];
    const process_result r = run_mok(run.args, env);
    EXPECT_FALSE(r.timed_out) << what << ", " << args;
    EXPECT_EQ(r.status, run.status) << what << ", " << args;
    EXPECT_EQ(r.out, run.out) << what << ", " << args;
    EXPECT_EQ(r.err, run.err) << what << ", " << args;
  }
  EXPECT_EQ(files_below(dir.path()), before) << what;
  EXPECT_EQ(node_at(screen), was) << what;
}

// A path of exactly length bytes below dir, in folders of 200-byte names and a last name of at
// most 255 bytes.
std::string path_of_length(const std::string& dir, std::size_t length) {
  std::string path = dir;
  while (length - path.size() > 256) path += "/" + std::string(200, 'd');
  path += "/";
  path += std::string(length - path.size(), 'n');
  return path;
}

// Places that can hold no picture.
TEST(BadInput, DisplayPathsThatAreNoPlaceForAPicture) {
  temp_dir dir;
  write_file(dir.file("plain"), "a regular file");
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  make_socket(dir.file("socket"));
  std::filesystem::create_symlink("/dev/null", dir.file("null"));
  // Standard input is /dev/null: a link through /proc that names no file of its own.
  std::filesystem::create_symlink("/proc/self/fd/0", dir.file("stdin"));
  std::filesystem::create_symlink(dir.file("folder"), dir.file("to_folder"));
  std::filesystem::create_symlink("loop_b", dir.file("loop_a"));
  std::filesystem::create_symlink("loop_a", dir.file("loop_b"));
  write_file(dir.file("end"), "the end of a chain");
  std::filesystem::create_symlink("end", dir.file("chain0"));
  for (int i = 1; i <= 41; ++i) {
    std::filesystem::create_symlink("chain" + std::to_string(i - 1),
                                    dir.file("chain" + std::to_string(i)));
  }
  std::string nested;
  while (nested.size() < 8192) nested += "a/";
  const std::string too_long = "File name too long";
  const std::string loop = "Too many levels of symbolic links";
  std::filesystem::create_symlink("/proc/version", dir.file("to_proc"));
  const std::string on_proc =
      "it is on proc, a file system of the kernel's own, where no program can make a file";
  const struct {
    const char* what;
    std::string screen;
    std::string reason;
  } cases[] = {
      {"a folder", dir.file("folder"), "it is a folder"},
      {"a path under a regular file", dir.file("plain/screen.png"), "Not a directory"},
      {"a trailing slash", dir.file("new/"), "it names a folder"},
      {"a FIFO", dir.file("fifo"), "it is a FIFO"},
      {"a socket", dir.file("socket"), "it is a socket"},
      {"a link to a device", dir.file("null"), "it is a character device"},
      {"a link to standard input", dir.file("stdin"), "it is a character device"},
      {"a link to a folder", dir.file("to_folder"), "it is a folder"},
      {"a loop of links", dir.file("loop_a"), loop},
      {"a chain of 41 links", dir.file("chain41"), loop},
      {"100,000 slashes", std::string(100000, '/'), too_long},
      {"8 KB of nested folders", dir.file(nested + "screen.png"), too_long},
      {"a name of 256 bytes in a folder not made yet", dir.file("new/" + std::string(256, 'n')),
       too_long},
      {"one byte longer than the system takes", path_of_length(dir.path(), PATH_MAX), too_long},
      // The kernel's own files, whose own failure (ENOENT) would name the wrong fault.
      {"a file of the kernel's", "/proc/version", on_proc},
      {"a folder of the kernel's not made yet", "/proc/no/such/screen.png", on_proc},
      {"a link to a file of the kernel's", dir.file("to_proc"), on_proc},
  };
  for (const auto& c : cases) expect_unusable(dir, c.what, c.screen, c.reason);
  EXPECT_EQ(read_file(dir.file("plain")), "a regular file");
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

// Device nodes made for the test, which only root may make.
TEST(BadInput, DisplayPathsThatAreDeviceNodes) {
  if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root; not run";
  temp_dir dir;
  if (::mknod(dir.file("char").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
      ::mknod(dir.file("block").c_str(), S_IFBLK | 0600, ::makedev(7, 200)) != 0) {
    GTEST_SKIP() << "this system lets no device node be made here: " << std::strerror(errno);
  }
  std::filesystem::create_symlink(dir.file("char"), dir.file("to_char"));
  expect_unusable(dir, "a character device", dir.file("char"), "it is a character device");
  expect_unusable(dir, "a block device", dir.file("block"), "it is a block device");
  expect_unusable(dir, "a link to a character device", dir.file("to_char"),
                  "it is a character device");
}

// Places that can: the picture is kept where the path leads, in folders made for it.
TEST(BadInput, DisplayPathsThatHoldAPicture) {
  temp_dir dir;
  const std::string longest = path_of_length(dir.path() + "/long", PATH_MAX - 1);
  const std::pair<std::string, std::string> cases[] = {
      // MOK_SCREEN, where the picture lands
      {"", dir.file("state/mok/screen.png")},
      {dir.file("new/deeper/screen.png"), dir.file("new/deeper/screen.png")},
      {dir.file("new//./deeper/../other/screen.png"), dir.file("new/other/screen.png")},
      {dir.file(std::string(255, 'n')), dir.file(std::string(255, 'n'))},
      {longest, longest},
  };
  for (const auto& [screen, lands_at] : cases) {
    mok_env env = env_in(dir);
    env.screen.clear();
    env.extra = {"MOK_SCREEN=" + screen, "XDG_STATE_HOME=" + dir.file("state")};
    const process_result r = run_mok({"/S00f"}, env);
    EXPECT_EQ(r.status, 0) << lands_at;
    EXPECT_EQ(r.err, "") << lands_at;
    const auto image = read_display_image(lands_at);
    ASSERT_TRUE(image.has_value()) << lands_at;
    EXPECT_EQ(image->screen.palette[0], (rgb4{0, 0, 15})) << lands_at;
    EXPECT_EQ(temporaries_in(std::filesystem::path(lands_at).parent_path().string()),
              std::vector<std::string>{})
        << lands_at;
  }
}

// A display file behind links, as users keep files in dotfile folders: every link stays as it
// is and the file they lead to gets the picture, also when the picture is unchanged.
TEST(BadInput, ADisplayFileBehindLinks) {
  temp_dir dir;
  std::filesystem::create_directories(dir.file("dotfiles/mok"));
  write_file(dir.file("dotfiles/mok/picture.png"), "an old picture");
  struct link_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in dir, its text
    std::string lands_at;
  };
  const link_case cases[] = {
      {"a link to a file elsewhere",
       {{"screen.png", "dotfiles/mok/picture.png"}},
       dir.file("dotfiles/mok/picture.png")},
      {"a dangling link makes its file and folders",
       {{"dangling.png", "dotfiles/made/later/picture.png"}},
       dir.file("dotfiles/made/later/picture.png")},
      {"a chain of links, relative and absolute",
       {{"first.png", "dotfiles/second.png"},
        {"dotfiles/second.png", dir.file("dotfiles/mok/chained.png")}},
       dir.file("dotfiles/mok/chained.png")},
  };
  for (const link_case& c : cases) {
    for (const auto& [name, text] : c.links) std::filesystem::create_symlink(text, dir.file(name));
    mok_env env = env_in(dir);
    env.screen = dir.file(c.links[0].first);
    ASSERT_EQ(run_mok({"/S00f"}, env).status, 0) << c.what;
    const node first = node_at(c.lands_at);
    // Unchanged: the file is not written again.
    ASSERT_EQ(run_mok({"/S00f"}, env).status, 0) << c.what;
    EXPECT_EQ(node_at(c.lands_at), first) << c.what;
    for (const auto& [name, text] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << c.what << ": " << name;
      EXPECT_EQ(std::filesystem::read_symlink(dir.file(name)).string(), text) << c.what;
    }
    const auto image = read_display_image(c.lands_at);
    ASSERT_TRUE(image.has_value()) << c.what;
    EXPECT_EQ(image->screen.palette[0], (rgb4{0, 0, 15})) << c.what;
    for (const std::string& folder : {dir.path(), dir.file("dotfiles"), dir.file("dotfiles/mok")}) {
      EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{}) << c.what;
    }
  }
}

// The temporary file is made beside the file the link leads to, so the rename works when that
// file lies on another file system.
TEST(BadInput, ALinkToAnotherFileSystem) {
  temp_dir dir;
  const std::string other = dir.file("other");
  if (!mount_small_tmpfs(other)) GTEST_SKIP() << "cannot mount a small tmpfs here";
  std::filesystem::create_symlink(other + "/picture.png", dir.file("screen.png"));
  const process_result r = run_mok({"/S00f"}, env_in(dir));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(read_display_image(other + "/picture.png").has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("screen.png")));
  ::umount(other.c_str());
}

// A replaced display file keeps its permission bits; a new one gets 0666 less the umask.
TEST(BadInput, PermissionBitsOfTheDisplayFile) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const auto mode_of = [&] {
    struct stat st {};
    ::stat(env.screen.c_str(), &st);
    return st.st_mode & 07777;
  };
  const char* colours[] = {"/S00f", "/S0f0"};
  int turn = 0;
  for (const mode_t kept : {0600, 0444, 0640, 0604}) {
    ASSERT_EQ(run_mok({colours[turn++ % 2]}, env).status, 0);
    ASSERT_EQ(::chmod(env.screen.c_str(), kept), 0);
    ASSERT_EQ(run_mok({colours[turn++ % 2]}, env).status, 0) << std::oct << kept;
    EXPECT_EQ(mode_of(), kept) << std::oct << kept;
  }
  const mode_t old_mask = ::umask(0);
  for (const mode_t mask : {022, 027, 077, 002}) {
    std::filesystem::remove(env.screen);
    ::umask(mask);
    const int status = run_mok({"/S00f"}, env).status;
    ::umask(0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mode_of(), 0666 & ~mask) << std::oct << mask;
  }
  ::umask(old_mask);
}

// A console device that nobody reads, or that is no device at all, never holds up the run; one
// that is read gets every control byte.
TEST(BadInput, ConsoleDevices) {
  temp_dir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  make_socket(dir.file("socket"));
  std::filesystem::create_directory(dir.file("folder"));
  for (const std::string& console : {dir.file("fifo"), dir.file("socket"), dir.file("folder")}) {
    mok_env env = env_in(dir);
    env.console = console;
    env.timeout_ms = 10000;
    const process_result r = run_mok({"/S00f"}, env);
    EXPECT_FALSE(r.timed_out) << console;
    EXPECT_EQ(r.status, 0) << console;
    EXPECT_EQ(read_display_image(env.screen)->screen.palette[0], (rgb4{0, 0, 15})) << console;
  }
  const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  mok_env env = env_in(dir);
  env.console = dir.file("fifo");
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  char bytes[256];
  const ssize_t n = ::read(reader, bytes, sizeof bytes);
  ::close(reader);
  EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0),
            "\x1b[2J\x1b[H\x1b[2J\x1b[H\x1b[>5h\x1b[?25l\x1b[>1h\x1b[>5l\x1b[?25h\x1b[>1l");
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
    const auto image = read_display_image(env.screen);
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
    EXPECT_EQ(r.err, std::string(c.option) == "/Q" ? unknown_q_line : "")
        << c.option << " " << c.redirect;
  }
  const auto image = read_display_image(env.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->screen.palette[0], (rgb4{0, 0, 15}));
}

// A reader that keeps opening the display file while runs are killed at random moments never
// finds a torn picture, and a run that ends normally leaves no temporary file behind.  Each run
// paints a background of its own, so that each one that gets to its write must write.
TEST(Faults, KilledRunsNeverShowATornPicture) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);

  picture_reader reader(env.screen);
  std::mt19937 random(1995);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  std::vector<std::string> picture = {"/S007",         "/F9112", "/X1888", "/Y2666",
                                      "/L72034f$%D5%", "/M0fff", "/V1222"};
  for (int i = 0; i < 60; ++i) {
    picture[0] = std::string("/S") + "0123456789abcdef"[i / 16] + "0123456789abcdef"[i % 16] + "7";
    const int pid = spawn_mok(picture, env);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    wait_mok(pid);
  }
  reader.stop();
  EXPECT_EQ(reader.torn(), 0);
  EXPECT_GT(reader.reads(), 0);

  // Killed runs may leave their temporary file; a normal run leaves none of its own.
  for (const std::string& name : files_below(dir.path())) {
    if (name != "screen.png" && name != "console.log") std::filesystem::remove(dir.file(name));
  }
  picture[0] = "/Sfff";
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
  const auto image = read_display_image(env.screen);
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

// /C and the parameter error that cannot leave the display blank and off say so in one line and
// keep their status; the path's control bytes are shown escaped, here and in the message of a
// painting run.
TEST(Faults, ADisplayThatCannotBeBlankedSaysWhy) {
  temp_dir dir;
  mok_env env = env_in(dir);
  env.screen = dir.file("screen\x1b]0;PWNED\a\x1b[2J.png");
  const std::string shown = dir.file("screen\\x1b]0;PWNED\\x07\\x1b[2J.png");
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  const std::string before = read_file(env.screen).value_or("");
  env.extra = {std::string("LD_PRELOAD=") + MOK_FAIL_WRITE, "MOK_TEST_FULL_AFTER=0"};
  for (const std::string option : {"/C", "/Q"}) {
    const process_result r = run_mok({option}, env);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, (option == "/Q" ? unknown_q_line : "") +
                         "mok: cannot leave the display file " + shown +
                         " blank and off: No space left on device\n")
        << option;
    EXPECT_EQ(read_file(env.screen), before) << option;
  }
  const process_result r = run_mok({"/S0f0"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "mok: cannot write the display file " + shown + ": No space left on device\n");
}

// The same in a folder where no file can be made: a read-only file system for root, a folder
// without write permission for anyone else.
TEST(Faults, ClearInAFolderThatCannotBeWritten) {
  temp_dir dir;
  const std::string state = dir.file("state");
  const bool root = ::geteuid() == 0;
  std::filesystem::create_directory(state);
  if (root && !mount_small_tmpfs(state)) {
    GTEST_SKIP() << "root writes in any folder, and no read-only file system can be mounted here";
  }
  mok_env env = env_in(dir);
  env.screen = state + "/screen.png";
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  const std::string before = read_file(env.screen).value_or("");
  std::string reason = "Permission denied";
  if (root) {
    ASSERT_EQ(::mount("tmpfs", state.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    reason = "Read-only file system";
  } else {
    ASSERT_EQ(::chmod(state.c_str(), 0555), 0);
  }
  for (const std::string option : {"/C", "/Q"}) {
    const process_result r = run_mok({option}, env);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, (option == "/Q" ? unknown_q_line : "") +
                         "mok: cannot leave the display file " + env.screen +
                         " blank and off: " + reason + "\n")
        << option;
  }
  // A run that paints gets the graphics library's error, as before, and the reason.
  const process_result r = run_mok({"/S0f0"}, env);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, bgi_error);
  EXPECT_EQ(r.err, "mok: cannot write the display file " + env.screen + ": " + reason + "\n");
  EXPECT_EQ(read_file(env.screen), before);
  if (root) {
    ::umount(state.c_str());
  } else {
    ::chmod(state.c_str(), 0700);
  }
}

// Runs stopped in the middle of the write, by a preloaded library that holds the first write
// halfway and tells the test, are sent SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM (and SIGQUIT
// where it makes no core file): each leaves no temporary file and ends with the signal's usual
// status, and a reader meanwhile sees only whole pictures.
TEST(Faults, SignalsDuringTheWriteLeaveNoTemporaryFile) {
  temp_dir dir;
  mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  std::vector<int> signals = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM};
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  const bool no_core = ::setrlimit(RLIMIT_CORE, &core) == 0 &&
                       read_file("/proc/sys/kernel/core_pattern").value_or("|").rfind('|', 0) != 0;
  if (no_core) signals.push_back(SIGQUIT);

  int notify[2];
  ASSERT_EQ(::pipe(notify), 0);  // inherited by the runs: the preload writes to it
  picture_reader reader(env.screen);
  const mok_env stalled = [&] {
    mok_env e = env;
    e.extra = {std::string("LD_PRELOAD=") + MOK_FAIL_WRITE,
               "MOK_TEST_STALL_FD=" + std::to_string(notify[1])};
    return e;
  }();
  int killed = 0;
  for (int i = 0; i < 520; ++i) {
    const std::string colour =
        std::string("/S0") + "0123456789abcdef"[i % 16] + "0123456789abcdef"[i / 16 % 16];
    if (i % 40 == 39) {
      // Now and then a whole run, so the reader sees the picture change.
      EXPECT_EQ(run_mok({colour, "/X1888"}, env).status, 0);
      continue;
    }
    const int sig = signals[static_cast<std::size_t>(i) % signals.size()];
    const int pid = spawn_mok({colour, "/X1888", "/V1222"}, stalled);
    ASSERT_GT(pid, 0);
    pollfd in_the_write{notify[0], POLLIN, 0};
    ASSERT_EQ(::poll(&in_the_write, 1, 10000), 1) << "run " << i << " never reached the write";
    char byte;
    ASSERT_EQ(::read(notify[0], &byte, 1), 1);
    ::kill(pid, sig);
    EXPECT_EQ(wait_mok_for(pid, 10000), 128 + sig) << "run " << i;
    EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{}) << "run " << i;
    ++killed;
  }
  reader.stop();
  ::close(notify[0]);
  ::close(notify[1]);
  EXPECT_GE(killed, 500);
  EXPECT_EQ(reader.torn(), 0);
  EXPECT_GT(reader.reads(), 0);
  EXPECT_EQ(files_below(dir.path()), (std::vector<std::string>{"console.log", "screen.png"}));
}

// Temporary files that runs killed outright (SIGKILL, a power cut) left beside the display file
// are removed by a later run once they are ten minutes old: files of the temporary files' naming
// that hold the start of a PNG or nothing.  A file that a live run holds, a new one, names that
// are not the display's own and a user's file of that naming that holds other bytes are left.
TEST(Faults, StaleTemporaryFilesAreRemoved) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  const std::string prefix = display_temporary_prefix;
  const std::string picture_start = read_file(env.screen).value_or("").substr(0, 100);
  const auto age = [&](const std::string& name, int seconds) {
    const timespec then{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  struct stale_case {
    std::string name;
    std::string bytes;
    int age_minutes;
    bool removed;
  };
  const stale_case cases[] = {
      {prefix + "Stale1", picture_start, 11, true},
      {prefix + "Stale2", "", 11, true},
      {prefix + "Stale3", picture_start.substr(0, 3), 11, true},
      {prefix + "Fresh1", picture_start, 9, false},
      {prefix + "Held01", picture_start, 11, false},
      {prefix + "Office", "a user's own notes", 11, false},
      {prefix + "Short", picture_start, 11, false},
      {prefix + "Longer7", picture_start, 11, false},
      {"screen.png.Stale4", picture_start, 11, false},
  };
  for (const stale_case& c : cases) {
    write_file(dir.file(c.name), c.bytes);
    age(c.name, c.age_minutes * 60);
  }
  std::filesystem::create_directory(dir.file(prefix + "Folder"));
  std::filesystem::create_symlink("screen.png", dir.file(prefix + "Link01"));
  age(prefix + "Folder", 11 * 60);
  age(prefix + "Link01", 11 * 60);
  // A live run holds a lock on its file.
  const int held = ::open(dir.file(prefix + "Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // The same picture again, which is not rewritten, still clears away the stale files.
  ASSERT_EQ(run_mok({"/S00f"}, env).status, 0);
  ::close(held);
  std::vector<std::string> left = {"console.log", "screen.png", prefix + "Folder",
                                   prefix + "Link01"};
  for (const stale_case& c : cases) {
    if (!c.removed) left.push_back(c.name);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(files_below(dir.path()), left);
  EXPECT_EQ(read_file(dir.file(prefix + "Office")), "a user's own notes");

  // A display file whose own name looks like a temporary file's is never taken for one.
  mok_env own = env;
  own.screen = dir.file(prefix + "Screen");
  ASSERT_EQ(run_mok({"/S00f"}, own).status, 0);
  age(prefix + "Screen", 11 * 60);
  ASSERT_EQ(run_mok({"/S00f"}, own).status, 0);
  EXPECT_TRUE(read_display_image(own.screen).has_value());
}

// Writes that the system refuses: a file system with no room or no inode left (a small tmpfs,
// where this machine lets the test mount one) and a file-size limit below the picture's size.
// The previous picture stays whole, nothing is left that was not there (no temporary file, no
// folder made for the display file), and standard error gives the failing call's own reason.
TEST(Faults, WritesTheSystemRefusesKeepThePreviousPicture) {
  struct refused_case {
    const char* what;
    const char* mount_options;  // a tmpfs mounted for the display file, or nullptr for none
    const char* screen;         // below the folder
    bool earlier_picture;       // a run has kept a picture there before
    bool fill;                  // the file system's room is taken before the run
    bool size_limit;            // the run is under `ulimit -f 1`: at most 1 KB a file
    int status;
    std::string out;
    const char* reason;
  };
  const refused_case cases[] = {
      {"no room left", "size=64k", "screen.png", true, true, false, 2, "",
       "No space left on device"},
      {"no room left for a folder not made yet", "size=64k", "new/deeper/screen.png", false, true,
       false, 2, "", "No space left on device"},
      // The root folder takes one inode and the picture the second.
      {"no inode left", "size=1m,nr_inodes=2", "screen.png", true, false, false, 2, "",
       "No space left on device"},
      {"no inode left for a folder", "size=1m,nr_inodes=1", "new/screen.png", false, false, false,
       255, bgi_error, "No space left on device"},
      {"a file-size limit", nullptr, "screen.png", true, false, true, 2, "", "File too large"},
      {"a file-size limit in a folder not made yet", nullptr, "new/screen.png", false, false, true,
       2, "", "File too large"},
  };
  // Under 1 KB no more; the picture takes 2.6 KB.
  const std::vector<std::string> limited = {"/bin/bash", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""};
  const std::vector<std::string> picture = {"/S0f0", "/F9112", "/X1888", "/Y2666", "/M0fff"};
  std::vector<std::string> not_run;
  for (const refused_case& c : cases) {
    temp_dir dir;
    const std::string folder = dir.file("disk");
    std::filesystem::create_directories(folder);
    if (c.mount_options != nullptr) {
      if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, c.mount_options) != 0) {
        not_run.push_back(c.what);
        continue;
      }
    }
    mok_env env = env_in(dir);
    env.screen = folder + "/" + c.screen;
    if (c.earlier_picture) {
      EXPECT_EQ(run_mok({"/S00f"}, env).status, 0) << c.what;
    }
    const std::optional<std::string> before = read_file(env.screen);
    if (c.fill) write_file(folder + "/filler", std::string(64 * 1024, 'x'));
    const std::vector<std::string> was = files_below(folder);
    const process_result r =
        run_mok(picture, env, c.size_limit ? limited : std::vector<std::string>{});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "mok: cannot write the display file " + env.screen + ": " + c.reason + "\n")
        << c.what;
    EXPECT_EQ(read_file(env.screen), before) << c.what;
    EXPECT_EQ(files_below(folder), was) << c.what;
    if (c.mount_options != nullptr) ::umount(folder.c_str());
  }
  if (!not_run.empty()) {
    std::string which;
    for (const std::string& what : not_run) which += "; " + what;
    GTEST_SKIP() << "cannot mount a small tmpfs here, not run" << which;
  }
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

// Hostile display files for --show.

// A display file's chunks, to be changed one by one and put together again with their CRCs
// made right.
struct png_part {
  std::string type;
  std::vector<uint8_t> body;
};

std::vector<png_part> parts_of(const std::vector<uint8_t>& png) {
  std::vector<png_part> parts;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    parts.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                     std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return parts;
}

std::string png_of(const std::vector<png_part>& parts) {
  std::vector<uint8_t> png(png_signature, png_signature + 8);
  for (const png_part& part : parts) {
    char type[5] = {};
    std::memcpy(type, part.type.data(), 4);
    append_png_chunk(png, type, part.body.data(), part.body.size());
  }
  return std::string(png.begin(), png.end());
}

png_part& part_named(std::vector<png_part>& parts, const char* type) {
  for (png_part& part : parts) {
    if (part.type == type) return part;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return parts.front();
}

// A zlib stream of bytes, deflated a megabyte at a time so that a long run of zeros costs little
// memory.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& head, std::size_t zeros_after) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  std::vector<uint8_t> out, buffer(1 << 16);
  const std::vector<uint8_t> zeros(1 << 20, 0);
  auto feed = [&](const uint8_t* data, std::size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.insert(out.end(), buffer.data(), buffer.data() + buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (std::size_t left = zeros_after; left > 0;) {
    const std::size_t n = std::min(left, zeros.size());
    feed(zeros.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// The rows of a display's image data, as they inflate: each its filter byte (none), then the
// pixels two a byte.
std::vector<uint8_t> rows_of(const plane& p) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < screen_height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < screen_width; x += 2) {
      rows.push_back(static_cast<uint8_t>(p.at(x, y) << 4 | p.at(x + 1, y)));
    }
  }
  return rows;
}

// A pseudo-terminal of 80x25 cells of the given pixel size (0: none given), in raw mode, whose
// other side the test reads while mok writes to it.
class test_terminal {
 public:
  test_terminal(int cell_width, int cell_height) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    ::grantpt(master_);
    ::unlockpt(master_);
    name_ = ::ptsname(master_);
    slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave_, 0) << name_;
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    const winsize size{25, 80, static_cast<unsigned short>(80 * cell_width),
                       static_cast<unsigned short>(25 * cell_height)};
    ::ioctl(slave_, TIOCSWINSZ, &size);
  }
  ~test_terminal() {
    ::close(slave_);
    ::close(master_);
  }
  test_terminal(const test_terminal&) = delete;
  test_terminal& operator=(const test_terminal&) = delete;
  const std::string& name() const { return name_; }
  int master() const { return master_; }

  // Runs mok with this terminal as its console, reading everything it sends meanwhile.
  process_result run(const std::vector<std::string>& args, mok_env env, std::string& sent) {
    env.console = name_;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      char buffer[65536];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        const bool last = done;
        if (::poll(&p, 1, 20) > 0) {
          const ssize_t n = ::read(master_, buffer, sizeof buffer);
          if (n > 0) sent.append(buffer, static_cast<std::size_t>(n));
        } else if (last) {
          return;  // mok has ended and nothing more is waiting
        }
      }
    });
    process_result r = run_mok(args, env);
    done = true;
    reader.join();
    return r;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string name_;
};

// Each hostile display file gets status 2, one line on standard error and nothing sent to the
// terminal; each whose picture is whole gets that picture, made from its plane, whatever else the
// file holds.
TEST(BadInput, DisplayFilesForShow) {
  plane p;
  p.palette = default_palette;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i / 7 % 16);
  p.display_on = true;
  const std::vector<uint8_t> file = encode_display_png(p);
  const std::vector<png_part> whole = parts_of(file);
  const auto changed = [&](const std::function<void(std::vector<png_part>&)>& change) {
    std::vector<png_part> parts = whole;
    change(parts);
    return png_of(parts);
  };
  const auto with_image_data = [&](const std::vector<uint8_t>& stream) {
    return changed([&](std::vector<png_part>& parts) { part_named(parts, "IDAT").body = stream; });
  };
  const auto with_copy = [&](cell_size cell, const std::vector<uint8_t>& png) {
    const std::vector<uint8_t> bytes =
        testing::with_kept_copy(file, cell.width, cell.height, 2, png);
    return std::string(bytes.begin(), bytes.end());
  };
  std::vector<uint8_t> rows = rows_of(p);
  std::vector<uint8_t> filtered = rows;
  filtered[321 * 200] = 5;
  std::vector<uint8_t> wrong_sum = deflated(rows, 0);
  wrong_sum.back() ^= 1;
  std::vector<uint8_t> half = deflated(rows, 0);
  half.resize(half.size() / 2);
  std::vector<uint8_t> junk(png_signature, png_signature + 8);
  for (const char c : std::string("\x1b]0;pwned\a\x1b[2J\x1b_Gq=2;\x1b\\")) junk.push_back(c);
  std::vector<uint8_t> claiming(png_signature, png_signature + 8);
  const uint8_t huge_header[13] = {0, 0, 255, 255, 0, 0, 255, 255, 4, 3, 0, 0, 0};
  append_png_chunk(claiming, "IHDR", huge_header, sizeof huge_header);
  append_png_chunk(claiming, "IEND", nullptr, 0);
  std::vector<uint8_t> huge_copy = encode_terminal_picture(p, {10, 19}, false);
  huge_copy.resize(std::size_t{15} * 1024 * 1024, 'A');

  struct show_case {
    const char* name;
    std::string bytes;
    cell_size cell;      // the terminal's; {0, 0}: it gives no pixel size
    const char* reason;  // why it is no picture of mok's; nullptr: it is one, and is shown
  };
  const show_case cases[] = {
      {"image data that runs on for 64 MB of zeros",
       with_image_data(deflated(rows, 64 << 20)),
       {8, 16},
       "its image data holds more than the picture"},
      {"image data that is no deflate stream, its CRC mended, at 8x16",
       with_image_data(std::vector<uint8_t>(300, 0xFF)),
       {8, 16},
       "its image data is damaged"},
      {"the same at 10x19",
       with_image_data(std::vector<uint8_t>(300, 0xFF)),
       {10, 19},
       "its image data is damaged"},
      {"the same with no pixel size",
       with_image_data(std::vector<uint8_t>(300, 0xFF)),
       {0, 0},
       "its image data is damaged"},
      {"a wrong Adler-32", with_image_data(wrong_sum), {8, 16}, "its image data is damaged"},
      {"an empty IDAT", with_image_data({}), {8, 16}, "its image data is cut short"},
      {"half the IDAT", with_image_data(half), {0, 0}, "its image data is cut short"},
      {"a row one short",
       with_image_data(deflated({rows.begin(), rows.end() - 321}, 0)),
       {8, 16},
       "its image data is cut short"},
      {"a bad filter byte",
       with_image_data(deflated(filtered, 0)),
       {10, 19},
       "its image data has a row that mok does not write"},
      {"PLTE after IDAT",
       changed([](std::vector<png_part>& parts) {
         parts.insert(parts.end() - 1, part_named(parts, "PLTE"));
       }),
       {8, 16},
       "its palette is not one of 16 colours before the image"},
      {"bytes after IEND", png_of(whole) + "\x1b[2J", {8, 16}, "it goes on after its end"},
      {"16 MB padded with a chunk of its own",
       changed([](std::vector<png_part>& parts) {
         parts.insert(parts.end() - 1, png_part{"zzPd", std::vector<uint8_t>(16000000, 'A')});
       }),
       {8, 16},
       nullptr},
      {"a kept copy of escape-sequence junk", with_copy({10, 19}, junk), {10, 19}, nullptr},
      {"a kept copy that claims 65535x65535", with_copy({10, 19}, claiming), {10, 19}, nullptr},
      {"a kept copy made for 16x16 cells, to be stretched over 10x19",
       with_copy({10, 19}, encode_terminal_picture(p, {16, 16}, false)),
       {10, 19},
       nullptr},
      {"a kept copy of 15 MB", with_copy({10, 19}, huge_copy), {10, 19}, nullptr},
  };
  for (const show_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    mok_env env = env_in(dir);
    env.extra = {"MOK_TERMINAL_GRAPHICS=cells"};
    env.timeout_ms = 20000;
    write_file(env.screen, c.bytes);
    test_terminal terminal(c.cell.width, c.cell.height);
    std::string sent;
    const process_result r = terminal.run({"--show"}, env, sent);
    EXPECT_FALSE(r.timed_out);
    if (c.reason != nullptr) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "mok: the display file " + env.screen +
                           " is not a picture of mok's: " + c.reason + "\n");
      EXPECT_EQ(sent, "") << "nothing sent";
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const cell_size cell = c.cell.width == 0 ? plane_cell : c.cell;
      // The picture, and the background colour after it.
      const std::string picture = kitty_place_picture(encode_terminal_picture(p, cell, false));
      EXPECT_TRUE(sent.rfind(picture, 0) == 0 && sent.size() < picture.size() + 64)
          << sent.size() << " bytes sent, not the picture made from the plane";
    }
    EXPECT_EQ(read_file(env.screen), c.bytes) << "left as it was";

    // Where nothing is sent to a terminal, --show and --daily (no settings file: it shows)
    // refuse the same files with the same words, though they need no pixel of them.
    mok_env quiet = env_in(dir);
    quiet.screen = env.screen;
    quiet.extra = {"MOK_TERMINAL_GRAPHICS=none"};
    quiet.timeout_ms = 20000;
    for (const char* option : {"--show", "--daily"}) {
      SCOPED_TRACE(option);
      const process_result q = run_mok({option}, quiet);
      EXPECT_EQ(q.status, c.reason != nullptr ? 2 : 0);
      EXPECT_EQ(q.err, c.reason != nullptr ? "mok: the display file " + env.screen +
                                                 " is not a picture of mok's: " + c.reason + "\n"
                                           : "");
    }
  }
}

// --show looks at what lies at the display path before it opens it: a FIFO or a device node
// (which only root may make) there is refused unopened, as inotify, which sees every open, tells.
TEST(BadInput, ShowOpensNoFIFOOrDevice) {
  temp_dir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::vector<std::pair<std::string, std::string>> cases = {{"a FIFO", dir.file("fifo")}};
  if (::geteuid() != 0) {
    std::printf("device nodes at the display path not tried: making them needs root\n");
  } else if (::mknod(dir.file("char").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
             ::mknod(dir.file("block").c_str(), S_IFBLK | 0600, ::makedev(7, 200)) != 0) {
    std::printf("device nodes at the display path not tried: %s\n", std::strerror(errno));
  } else {
    std::filesystem::create_symlink(dir.file("char"), dir.file("to_char"));
    cases.push_back({"a character device", dir.file("char")});
    cases.push_back({"a block device", dir.file("block")});
    cases.push_back({"a link to a character device", dir.file("to_char")});
  }
  for (const auto& [what, path] : cases) {
    SCOPED_TRACE(what);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    mok_env env = env_in(dir);
    env.screen = path;
    env.extra = {"MOK_TERMINAL_GRAPHICS=cells"};
    env.timeout_ms = 10000;
    write_file(env.console, "");
    const process_result r = run_mok({"--show"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "mok: the display file " + path +
                         " is not a picture of mok's: it is not a regular file\n");
    EXPECT_EQ(read_file(env.console), "");
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "it was opened";
    ::close(watch);
  }
}

// Outside text in every message, in each locale: the bytes that a terminal of that locale takes
// for C1 controls (and C0 ones) are shown as \xHH, byte for byte; the machine's own Japanese
// text stays as it is.
TEST(BadInput, ControlBytesInOutsideTextInEachLocale) {
  struct locale_row {
    const char* name;
    int column;  // which of each case's texts the locale shows
    bool utf8;   // the machine's text in UTF-8 with line feeds, else Shift_JIS with CR LF
  };
  const locale_row locales[] = {{"C", 0, false}, {"ja_JP.SJIS", 1, false}, {"C.UTF-8", 2, true}};

  temp_dir dir;
  const mok_env plain = env_in(dir);
  ASSERT_EQ(run_mok({"/S00f"}, plain).status, 0);
  // A display file whose one bad chunk is named by bytes that would steer the terminal.
  const std::string made = read_file(plain.screen).value_or("");
  std::vector<png_part> parts = parts_of(std::vector<uint8_t>(made.begin(), made.end()));
  ASSERT_FALSE(parts.empty());
  parts.insert(parts.begin() + 1, png_part{"\x9b[2J", {}});
  write_file(dir.file("chunk.png"), png_of(parts));

  // Display paths, one a folder for --show; 0x9B 0x5B is a Shift_JIS pair, 0x9B 0x2E is none.
  const auto named = [](const std::string& first) { return first + "\x9b[2J\xc2\x9b.png"; };
  const auto shown_names = [&](const std::string& first) {
    return std::vector<std::string>{dir.file(first + "\\x9b[2J\xc2\\x9b.png"),
                                    dir.file(first + "\x9b[2J\xc2\\x9b.png"),
                                    dir.file(first + "\\x9b[2J\\xc2\\x9b.png")};
  };
  const std::string screen = named("s");
  const std::vector<std::string> screen_shown = shown_names("s");
  std::filesystem::create_directory(dir.file(named("d")));
  write_file(dir.file(named("i")), "Default=/Q\r\n");
  const std::vector<std::string> fail_write = {std::string("LD_PRELOAD=") + MOK_FAIL_WRITE,
                                               "MOK_TEST_FULL_AFTER=0"};
  const std::vector<std::string> show = {"MOK_TERMINAL_GRAPHICS=cells"};
  const std::string wrong_colour =
      "': the colour is three hexadecimal digits 0 to f: red, green, blue; see 'mok --help'\n";
  const std::string not_a_picture = " is not a picture of mok's: ";

  struct message_case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> extra;
    std::string screen;              // the display file's name in the folder
    std::vector<std::string> shown;  // the outside text in each locale's column
    std::string before, after;       // around it on standard error, or on standard output
    bool on_output;                  // where the machine's text around it is converted
  };
  const message_case cases[] = {
      {"the parameter error, CSI alone and as a pair's lead",
       {"/S\x9b"
        "2J\x9bHpwned"},
       {},
       screen,
       {"/S\\x9b2J\\x9bHpwned", "/S\\x9b2J\x9bHpwned", "/S\\x9b2J姨pwned"},
       "mok: '",
       wrong_colour,
       false},
      // In UTF-8 the argument is read as the Shift_JIS of its characters, which has no U+009B.
      {"the parameter error, U+009B",
       {"/S\xc2\x9b"
        "2J"},
       {},
       screen,
       {"/S\xc2\\x9b2J", "/S\xc2\\x9b2J", "/S〓2J"},
       "mok: '",
       wrong_colour,
       false},
      {"the settings file's name",
       {},
       {"MOK_INIT=x\xc2\x9b"
        "2J\xc2\x9bHpwned"},
       screen,
       {"x\xc2\\x9b2J\xc2\\x9bHpwned", "x\xc2\\x9b2J\xc2\x9bHpwned",
        "x\\xc2\\x9b2J\\xc2\\x9bHpwned"},
       "設定ファイル ",
       " が開けません\n",
       true},
      {"the settings file's name, no UTF-8",
       {},
       {"MOK_INIT=x\x9b[2J\xff"},
       screen,
       {"x\\x9b[2J\xff", "x\x9b[2J\xff", "x\\x9b[2J\\xff"},
       "設定ファイル ",
       " が開けません\n",
       true},
      {"the settings file's name at its parameter error",
       {"/8"},
       {"MOK_INIT=" + dir.file(named("i"))},
       screen,
       shown_names("i"),
       "mok: ",
       ":1: '/Q': no such option; the letters are S F X G Y 8 L R M V C ? H; see 'mok --help'\n",
       false},
      {"the display file that cannot be written",
       {"/S00f"},
       fail_write,
       screen,
       screen_shown,
       "mok: cannot write the display file ",
       ": No space left on device\n",
       false},
      {"the display file that cannot be left blank and off",
       {"/C"},
       fail_write,
       screen,
       screen_shown,
       "mok: cannot leave the display file ",
       " blank and off: No space left on device\n",
       false},
      {"--show of a folder",
       {"--show"},
       show,
       named("d"),
       shown_names("d"),
       "mok: the display file ",
       not_a_picture + "it is not a regular file\n",
       false},
      {"--show of a chunk's name",
       {"--show"},
       show,
       "chunk.png",
       {"\\x9b[2J", "\x9b[2J", "\\x9b[2J"},
       "mok: the display file " + dir.file("chunk.png") + not_a_picture + "it holds a ",
       " chunk\n",
       false},
  };
  for (const locale_row& locale : locales) {
    locale_t l = ::newlocale(LC_CTYPE_MASK, locale.name, nullptr);
    if (l == nullptr) {
      std::printf("%s is not on this machine (scripts/test makes it); its column not tried\n",
                  locale.name);
      continue;
    }
    ::freelocale(l);
    const auto machine = [&](const std::string& utf8) {
      return locale.utf8 ? utf8 : crlf(sjis(utf8));
    };
    for (const message_case& c : cases) {
      SCOPED_TRACE(std::string(locale.name) + ": " + c.what);
      std::filesystem::remove(dir.file(screen));
      mok_env env = env_in(dir);
      env.screen = dir.file(c.screen);
      env.extra = c.extra;
      env.extra.push_back(std::string("LANG=") + locale.name);
      env.timeout_ms = 10000;
      const process_result r = run_mok(c.args, env);
      const std::string& shown = c.shown[locale.column];
      if (c.on_output) {
        EXPECT_EQ(r.out, machine(c.before) + shown + machine(c.after));
        // Those are the settings file's, whose line on standard error shows the name the same.
        EXPECT_EQ(r.err,
                  "mok: cannot open the settings file " + shown + ": No such file or directory\n");
      } else {
        EXPECT_EQ(r.err, c.before + shown + c.after);
        if (c.args[0].rfind("/S\x9b", 0) == 0 || c.args[0].rfind("/S\xc2", 0) == 0) {
          EXPECT_EQ(r.out, machine("パラメータが違いますよ～ん\n"));
        }
      }
    }
  }
}

// A signal that ends --show while its picture goes to a terminal that reads slowly (the test,
// which stops reading once the picture has begun, far larger than the terminal's buffer) ends
// the run with that signal, and what the terminal got ends outside every sequence.
TEST(Faults, ASignalDuringASlowTerminalWriteEndsTheSequence) {
  plane p;
  p.palette = default_palette;
  std::mt19937 random(18);
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(random() % 16);
  p.display_on = true;
  const std::vector<uint8_t> file = encode_display_png(p);
  const std::string whole = kitty_place_picture(encode_terminal_picture(p, {16, 32}, false));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    temp_dir dir;
    mok_env env = env_in(dir);
    env.extra = {"MOK_TERMINAL_GRAPHICS=cells"};
    write_file(env.screen, std::string(file.begin(), file.end()));
    test_terminal terminal(16, 32);
    env.console = terminal.name();
    const int pid = spawn_mok({"--show"}, env);
    ASSERT_GT(pid, 0);
    std::string sent;
    char buffer[65536];
    const auto read_some = [&](int wait_ms) {
      pollfd ready{terminal.master(), POLLIN, 0};
      if (::poll(&ready, 1, wait_ms) <= 0) return false;
      const ssize_t n = ::read(terminal.master(), buffer, sizeof buffer);
      if (n > 0) sent.append(buffer, static_cast<std::size_t>(n));
      return n > 0;
    };
    // The picture has begun; mok now waits on the terminal for the rest.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sent.find("\x1b_Ga=T") == std::string::npos &&
           std::chrono::steady_clock::now() < limit) {
      read_some(100);
    }
    ASSERT_NE(sent.find("\x1b_Ga=T"), std::string::npos) << "the picture never began";
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < limit) {
      read_some(20);
    }
    while (read_some(0)) {
    }
    ASSERT_EQ(ended, pid) << "mok did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_LT(sent.size(), whole.size()) << "the signal came after the picture was whole";
    EXPECT_TRUE(outside_every_sequence(sent))
        << "the terminal is left inside a sequence; its last bytes: "
        << sent.substr(sent.size() - std::min<std::size_t>(sent.size(), 40));
  }
}

// Runs in a Konsole (faked: KONSOLE_VERSION and the XDG folders, a pseudo-terminal for its tab)
// stopped by the preloaded library in the middle of writing the picture or the scheme, and sent
// SIGHUP (a tab closed mid-paint), SIGTERM or SIGINT: each ends with the signal's status and
// leaves no temporary file, and no picture without its scheme or scheme without its picture.
TEST(Faults, SignalsDuringKonsolesWritesLeaveNoTemporaryNorOrphan) {
  // The test holds the master side of the tab's terminal, as Konsole would: named as Konsole
  // meanwhile, so that the runs take it for one.
  struct named_as_konsole {
    char old[17] = {};
    named_as_konsole() {
      ::prctl(PR_GET_NAME, old);
      ::prctl(PR_SET_NAME, "konsole");
    }
    ~named_as_konsole() { ::prctl(PR_SET_NAME, old); }
  } const konsole_process;
  temp_dir dir;
  mok_env env = env_in(dir);
  std::filesystem::create_directories(dir.file("system/konsole"));
  write_file(dir.file("system/konsole/Breeze.colorscheme"), "[Background]\nColor=35,38,39\n");
  test_terminal terminal(8, 16);
  env.console = terminal.name();
  env.extra = {"KONSOLE_VERSION=221203",
               "TERM=xterm-256color",
               "XDG_DATA_HOME=" + dir.file("data"),
               "XDG_DATA_DIRS=" + dir.file("system"),
               "XDG_CONFIG_HOME=" + dir.file("config"),
               "XDG_STATE_HOME=" + dir.file("state")};
  const std::string schemes = dir.file("data/konsole");
  const std::string pictures = dir.file("state/mok/konsole");
  int notify[2];
  ASSERT_EQ(::pipe(notify), 0);  // inherited by the runs: the preload writes to it
  const int signals[] = {SIGHUP, SIGTERM, SIGINT};
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    mok_env stalled = env;
    stalled.extra.push_back(std::string("LD_PRELOAD=") + MOK_FAIL_WRITE);
    stalled.extra.push_back("MOK_TEST_STALL_FD=" + std::to_string(notify[1]));
    stalled.extra.push_back(i % 2 == 0 ? "MOK_TEST_STALL_FILE=/data/konsole/.mok-"
                                       : "MOK_TEST_STALL_FILE=/state/mok/konsole/.mok-");
    const std::string colour =
        std::string("/S0") + "0123456789abcdef"[i % 16] + "0123456789abcdef"[i / 16];
    const int pid = spawn_mok({colour, "/X1888"}, stalled);
    ASSERT_GT(pid, 0);
    pollfd in_the_write{notify[0], POLLIN, 0};
    ASSERT_EQ(::poll(&in_the_write, 1, 10000), 1) << "the run never reached the write";
    char byte;
    ASSERT_EQ(::read(notify[0], &byte, 1), 1);
    const int sig = signals[i % 3];
    ::kill(pid, sig);
    EXPECT_EQ(wait_mok_for(pid, 10000), 128 + sig);
    std::vector<std::string> left;
    for (const std::string& folder : {schemes, pictures}) {
      if (!std::filesystem::exists(folder)) continue;
      for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') left.push_back(name);
        const std::string scheme = name.substr(0, name.find('.')) + ".colorscheme";
        const std::string picture = name.substr(0, name.find('.')) + ".png";
        if (name.rfind("mok-wallpaper-", 0) == 0 &&
            !std::filesystem::exists(folder == schemes ? pictures + "/" + picture
                                                       : schemes + "/" + scheme)) {
          left.push_back(name + " alone");
        }
      }
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }
  ::close(notify[0]);
  ::close(notify[1]);
}

}  // namespace
}  // namespace mok::testing

namespace mok::testing {
namespace {

// kitty's list of `os_windows` OS windows of one window each, process `pid` in the foreground of
// every one.
std::string os_windows_list(int os_windows, long long pid) {
  std::string list = "[";
  for (int i = 1; i <= os_windows; ++i) {
    if (i > 1) list += ",";
    const std::string id = std::to_string(i);
    list += "{\"id\":" + id + ",\"platform_window_id\":0,\"tabs\":[{\"windows\":[{\"id\":" + id +
            ",\"pid\":1,\"foreground_processes\":[{\"pid\":" + std::to_string(pid) + "}]}]}]}";
  }
  return list + "]";
}

// Whatever list a program at kitty's socket answers (it learns mok's pid from the connection, as
// kitty's own list would name it), a painting run keeps its peak memory within a few MB of a run
// given a real list, sends picture messages to no more OS windows than it reaches, and ends well.
TEST(BadInput, KittyListsOfAnySize) {
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/time to measure with";
  struct test_case {
    const char* name;
    std::function<std::string(long long pid)> list;
    bool reached;
  };
  const auto zeros = [](long long) {
    std::string z = "[0";
    while (z.size() < std::size_t{16} << 20) z += ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    return z + "]";
  };
  const auto nested = [](long long) {
    return std::string(std::size_t{8} << 20, '[') + std::string(std::size_t{8} << 20, ']');
  };
  const auto os_windows = [](int n) {
    return [n](long long pid) { return os_windows_list(n, pid); };
  };
  const test_case cases[] = {
      {"one OS window", os_windows(1), true},
      {"the most OS windows reached", os_windows(static_cast<int>(max_os_windows)), true},
      {"16 MB of [0,0,...]", zeros, false},
      {"16 MB of nesting", nested, false},
      {"100000 OS windows", os_windows(100000), false},
      {"as many OS windows as the answer's bound holds", os_windows(18000), false},
  };
  long normal_kb = 0;
  long long one_message = 0;
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir dir;
    std::atomic<long long> sent{0};
    std::atomic<bool> asked{false};
    fake_kitty kitty(dir.file("kitty"), [&](int fd) {
      std::string head, last;
      bool answer_due = false;
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 300) <= 0) break;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        if (head.size() < 4096) head.append(buffer, static_cast<std::size_t>(n));
        if (!asked && head.find("\"cmd\":\"ls\"") != std::string::npos) {
          asked = true;
          ucred peer{};
          socklen_t length = sizeof peer;
          ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length);
          std::string reply = "\x1bP@kitty-cmd{\"ok\": true, \"data\": \"";
          for (const char ch : c.list(peer.pid)) {
            if (ch == '"') reply += '\\';
            reply += ch;
          }
          reply += "\"}\x1b\\";
          (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
          return;
        }
        sent += n;
        // kitty answers the last message, the one that asks for an answer.
        const std::string tail = last + std::string(buffer, static_cast<std::size_t>(n));
        if (tail.find("\"no_response\":false") != std::string::npos) answer_due = true;
        last = tail.substr(tail.size() > 64 ? tail.size() - 64 : 0);
        if (answer_due && last.size() >= 2 && last.compare(last.size() - 2, 2, "\x1b\\") == 0) {
          const std::string ok = "\x1bP@kitty-cmd{\"ok\": true}\x1b\\";
          (void)!::send(fd, ok.data(), ok.size(), MSG_NOSIGNAL);
          return;
        }
      }
    });
    pseudo_terminal tty(80, 25, 800, 500);
    const int terminal = tty.take_terminal();
    mok_env env = env_in(dir);
    env.console = ::ttyname(terminal);
    env.extra = {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1",
                 "KITTY_LISTEN_ON=unix:" + dir.file("kitty")};
    // time(1) forks mok from a process of its own, so the peak is mok's alone and not the
    // test's, whose memory a process spawned from it starts with.
    const process_result r =
        run_mok({"/S012", "/X0246"}, env, {"/usr/bin/time", "-f", "%M", "-o", dir.file("peak")});
    ::close(terminal);
    const long kb = std::atol(read_file(dir.file("peak")).value_or("0").c_str());
    std::printf("%s: peak %ld KB, %lld bytes of picture messages\n", c.name, kb, sent.load());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(kb, 0);
    EXPECT_TRUE(asked);
    if (normal_kb == 0) {
      normal_kb = kb;
      one_message = sent;
    }
    EXPECT_LT(kb, normal_kb + 8 * 1024);
    EXPECT_EQ(sent > 0, c.reached);
    EXPECT_LE(sent, static_cast<long long>(max_os_windows) * one_message * 2);
  }
}

}  // namespace
}  // namespace mok::testing
