#include "mok_process.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mok::testing {

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mok-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

mok_env env_in(const temp_dir& dir) {
  mok_env env;
  env.home = dir.path();
  env.screen = dir.file("screen.png");
  env.console = dir.file("console.log");
  return env;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

int spawn(const std::vector<std::string>& args, const mok_env& env,
          const std::vector<std::string>& command_prefix, const std::string& out_path,
          const std::string& err_path) {
  std::vector<std::string> envs = {"PATH=/usr/local/bin:/usr/bin:/bin", "TZ=UTC"};
  if (!env.home.empty()) envs.push_back("HOME=" + env.home);
  if (!env.screen.empty()) envs.push_back("MOK_SCREEN=" + env.screen);
  if (!env.console.empty()) envs.push_back("MOK_CONSOLE=" + env.console);
  // A sanitizer build keeps its settings; faketime's preloaded library comes before its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  envs.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                 ":verify_asan_link_order=0");
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) envs.push_back(std::string(name) + "=" + v);
  }
  for (const std::string& e : env.extra) {
    const bool remove = e[0] == '-';
    const std::string name = remove ? e.substr(1) + "=" : e.substr(0, e.find('=') + 1);
    for (auto it = envs.begin(); it != envs.end();) {
      it = it->compare(0, name.size(), name) == 0 ? envs.erase(it) : it + 1;
    }
    if (!remove) envs.push_back(e);
  }

  std::vector<std::string> argv_s = command_prefix;
  argv_s.push_back(MOK_BINARY);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // A session of its own: the child must not find this process's terminal as its console.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return spawned == 0 ? pid : -1;
}

}  // namespace

int spawn_mok(const std::vector<std::string>& args, const mok_env& env) {
  return spawn(args, env, {}, "/dev/null", "/dev/null");
}

int wait_mok(int pid) {
  if (pid < 0) return -1;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

int wait_mok_for(int pid, int timeout_ms) {
  if (pid < 0) return -1;
  // A descriptor of the process becomes readable when it ends, so the wait is one poll with a
  // timeout rather than a loop of sleeps.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    if (ready == 0) {
      // The run leads a session of its own: its whole group goes, a shell and its mok alike.
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      wait_mok(pid);
      return -2;
    }
  }
  return wait_mok(pid);
}

process_result run_mok(const std::vector<std::string>& args, const mok_env& env,
                       const std::vector<std::string>& command_prefix) {
  temp_dir io;
  const std::string out_path = io.file("out");
  const std::string err_path = io.file("err");
  process_result result;
  result.status =
      wait_mok_for(spawn(args, env, command_prefix, out_path, err_path), env.timeout_ms);
  result.timed_out = result.status == -2;
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

process_result run_mok_on_terminal(const std::vector<std::string>& args, const mok_env& env) {
  process_result result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return result;
  }
  const std::string terminal = ::ptsname(master);
  // Held open here too, so that the master reads nothing but data while mok starts and ends.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
    ::close(master);
    if (slave >= 0) ::close(slave);
    return result;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);

  temp_dir io;
  const std::string err_path = io.file("err");
  const int pid = spawn(args, env, {}, terminal, err_path);
  auto drain = [&](int timeout_ms) {
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
  };
  int wstatus = 0;
  while (pid > 0 && ::waitpid(pid, &wstatus, WNOHANG) == 0) drain(20);
  drain(0);
  ::close(slave);
  ::close(master);
  if (pid > 0) result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.err = read_file(err_path).value_or("");
  return result;
}

std::optional<display_image> read_display_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  display_image image;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return std::nullopt;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  // As stored, before the packing transform widened the pixels to bytes.
  const auto raw = read_file(path).value_or("");
  if (raw.size() > 25) {
    image.bit_depth = static_cast<uint8_t>(raw[24]);
    image.colour_type = static_cast<uint8_t>(raw[25]);
  }
  if (png_get_image_width(png, info) != screen_width ||
      png_get_image_height(png, info) != screen_height) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return std::nullopt;
  }
  png_bytepp rows = png_get_rows(png, info);
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) image.screen.at(x, y) = rows[y][x];
  }
  png_colorp colours = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &colours, &n) != 0) {
    image.palette_entries = n;
    for (int i = 0; i < n && i < palette_size; ++i) {
      image.screen.palette[i] = {static_cast<uint8_t>(colours[i].red / 17),
                                 static_cast<uint8_t>(colours[i].green / 17),
                                 static_cast<uint8_t>(colours[i].blue / 17)};
    }
  }
  png_textp texts = nullptr;
  int text_count = 0;
  png_get_text(png, info, &texts, &text_count);
  for (int i = 0; i < text_count; ++i) {
    if (std::string(texts[i].key) == "Display") image.display_text = texts[i].text;
  }
  image.screen.display_on = image.display_text == "on";
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return image;
}

}  // namespace mok::testing
