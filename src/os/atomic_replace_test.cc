#include "os/atomic_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "temp_dir.h"
#include "os/stale_temporaries.h"

namespace mok {
namespace {

constexpr char prefix[] = ".test-replace.";

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

struct folder {
  testing::temp_dir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ~folder() { ::close(fd); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A new file, a replaced one with its permission bits, the same bytes left as they are (the same
// inode, nothing written), and a folder in the file's place refused; no temporary file is left.
TEST(ReplaceFile, WholeOrNotAtAll) {
  folder f;
  ASSERT_TRUE(replace_file(f.fd, "pic", bytes_of("first"), prefix).ok);
  EXPECT_EQ(testing::read_file(f.dir.file("pic")), "first");

  ASSERT_EQ(::chmod(f.dir.file("pic").c_str(), 0640), 0);
  ASSERT_TRUE(replace_file(f.fd, "pic", bytes_of("second"), prefix).ok);
  EXPECT_EQ(testing::read_file(f.dir.file("pic")), "second");
  struct stat st {};
  ASSERT_EQ(::stat(f.dir.file("pic").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  const ino_t before = inode_of(f.dir.file("pic"));
  ASSERT_TRUE(replace_file(f.fd, "pic", bytes_of("second"), prefix).ok);
  EXPECT_EQ(inode_of(f.dir.file("pic")), before);

  ASSERT_EQ(::mkdir(f.dir.file("sub").c_str(), 0700), 0);
  const replace_result refused = replace_file(f.fd, "sub", bytes_of("x"), prefix);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "it is a folder");
  EXPECT_EQ(f.names(), (std::vector<std::string>{"pic", "sub"}));
}

TEST(ReplaceFile, TemporaryNames) {
  EXPECT_TRUE(is_temporary_name(".test-replace.aZ09xy", prefix));
  for (const char* name : {".test-replace.aZ09x", ".test-replace.aZ09xyz", ".test-replace.aZ0-xy",
                           ".test-replacX.aZ09xy", "pic"}) {
    EXPECT_FALSE(is_temporary_name(name, prefix)) << name;
  }
}

// Only stale temporary files that hold the start of what is written, or nothing, are removed:
// not a young one, not one holding a user's bytes, not one locked by a run still writing it, not
// the file kept whatever its name.
TEST(StaleTemporaries, OnlyWhatAKilledRunLeft) {
  folder f;
  const std::string start = "\x89PNG\r\n\x1a\n";
  struct entry {
    const char* name;
    std::string bytes;
    bool old;
    bool removed;
  };
  const entry entries[] = {
      {".test-replace.empty1", "", true, true},
      {".test-replace.start1", start.substr(0, 5), true, true},
      {".test-replace.whole1", start + "rest of the picture", true, true},
      {".test-replace.young1", start, false, false},
      {".test-replace.other1", "a user's notes", true, false},
      {".test-replace.kept01", start, true, false},
      {".test-replace.locked", start, true, false},
      {"unrelated", start, true, false},
  };
  const std::time_t long_ago = std::time(nullptr) - stale_after_seconds - 60;
  for (const entry& e : entries) {
    testing::write_file(f.dir.file(e.name), e.bytes);
    if (e.old) {
      const timespec times[2] = {{long_ago, 0}, {long_ago, 0}};
      ASSERT_EQ(::utimensat(f.fd, e.name, times, 0), 0);
    }
  }
  const int locked = ::open(f.dir.file(".test-replace.locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  remove_stale_temporaries(f.fd, prefix, ".test-replace.kept01",
                           reinterpret_cast<const uint8_t*>(start.data()), start.size());
  ::close(locked);
  for (const entry& e : entries) {
    EXPECT_EQ(std::filesystem::exists(f.dir.file(e.name)), !e.removed) << e.name;
  }
}

}  // namespace
}  // namespace mok
