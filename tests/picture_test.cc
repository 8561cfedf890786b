// Whole pictures painted by the built program and read back from its display file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "display_format/display_png.h"
#include "display_format/png_encode.h"
#include "mok_process.h"
#include "mok_version.h"

namespace mok::testing {
namespace {

// Solid lines and fills, so every pixel tells which layer drew it last.
const std::vector<std::string> eight_layers = {"/S007",        "/F1112", "/X0888",
                                               "/G20",         "/Y0666", "/L72034f$%D5%",
                                               "/R08043f$mok", "/M0fff", "/V0222"};

// Both corners are included, so columns 560 to 575 and rows 24 to 167 cover 16 by 144 pixels. Each
// comparison adds 0 or 1.
int count_slot(const plane& p, uint8_t slot, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += p.at(x, y) == slot;
  }
  return n;
}

// The "@" makes faketime start the clock at that moment and let it run on. The child has TZ=UTC,
// so noon stays far from a change of date.
std::vector<std::string> faketime(const std::string& when) {
  return {"faketime", "-f", "@" + when};
}

TEST(Picture, EightLayersInTheirSlotsAndOrder) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const process_result r = run_mok(eight_layers, env, faketime("2026-12-20 12:00:00"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const auto image = read_display_image(env.screen);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->display_text, "on");
  const plane& p = image->screen;

  const rgb4 slots[8] = {{0, 0, 7},  {1, 1, 2},  {8, 8, 8},    {6, 6, 6},
                         {3, 4, 15}, {4, 3, 15}, {15, 15, 15}, {2, 2, 2}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.palette[i], slots[i]) << "slot " << i;

  struct pixel {
    int x, y;
    uint8_t slot;
    const char* why;
  };
  const pixel expected[] = {
      {300, 8, 0, "empty stripe over text row 0 shows the background"},
      {300, 16, 0, "the stripe's 17th row"},
      {300, 20, 1, "solid fill where nothing else draws"},
      {300, 60, 2, "a rule of /G20"},
      {320, 125, 3, "a guide over the rules and fill"},
      {576, 125, 4, "the left marker over the guide at the same x"},
      {64, 125, 5, "the right marker over the guide at the same x"},
      {107, 125, 6, "a star-table line over everything but the stripes"},
      {0, 180, 6, "the star table's left border"},
      {107, 136, 0, "stripes replace the star table"},
      {576, 100, 0, "stripes replace the marker line"},
  };
  for (const pixel& e : expected) {
    EXPECT_EQ(p.at(e.x, e.y), e.slot) << e.why << " at (" << e.x << ", " << e.y << ")";
  }

  // The labels stand in their columns: the left one hangs beside its line from row 24, the right
  // one stands on row 361.  Stripe rows hide parts of them.
  EXPECT_GT(count_slot(p, 4, 560, 24, 575, 167), 0);
  EXPECT_EQ(count_slot(p, 4, 0, 0, 559, 399), 0);
  EXPECT_GT(count_slot(p, 5, 66, 335, 81, 361), 0);
  EXPECT_EQ(count_slot(p, 5, 82, 0, 639, 399), 0);
}

TEST(Picture, TheLabelCarriesTheDate) {
  temp_dir dir;
  const mok_env env = env_in(dir);
  const std::vector<std::string> args = {"/L40100f$%D1%"};
  ASSERT_EQ(run_mok(args, env, faketime("2026-12-20 12:00:00")).status, 0);
  const auto first = read_display_image(env.screen);
  ASSERT_EQ(run_mok(args, env, faketime("1995-03-07 12:00:00")).status, 0);
  const auto second = read_display_image(env.screen);
  ASSERT_TRUE(first && second);
  // " 2026.12.20 " and " 1995.03.07 ": 12 bytes in rows 24 to 131 beside x = 320.
  const int a = count_slot(first->screen, 4, 304, 24, 319, 131);
  EXPECT_GT(a, 0);
  EXPECT_EQ(count_slot(first->screen, 4, 304, 132, 319, 399), 0);
  bool differ = false;
  for (int y = 24; y <= 131; ++y) {
    for (int x = 304; x <= 319; ++x) differ |= first->screen.at(x, y) != second->screen.at(x, y);
  }
  EXPECT_TRUE(differ);
}

// A regular file stands where the path needs a folder, so the display file cannot be created. The
// environment names no locale, hence the CR LF line ends, and the last check shows that the file
// in the way keeps its content.
TEST(Picture, PaintingWithoutADisplayFileIsTheGraphicsLibrarysError) {
  temp_dir dir;
  mok_env env = env_in(dir);
  write_file(dir.file("plain"), "x");
  env.screen = dir.file("plain/screen.png");
  const process_result r = run_mok({"/S00f", "/X1888"}, env);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
  EXPECT_EQ(read_file(dir.file("plain")), "x");
}

}  // namespace
}  // namespace mok::testing

namespace mok::testing {
namespace {

// A display file's chunks, to be changed and put together again with their CRCs made right.
using chunk_list = std::vector<std::pair<std::string, std::string>>;

chunk_list chunks_of(const std::string& png) {
  chunk_list out;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t i) { return std::size_t{static_cast<uint8_t>(png[i])}; };
    const std::size_t n = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    out.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, n));
    at += 12 + n;
  }
  return out;
}

std::string png_of(const chunk_list& chunks) {
  std::vector<uint8_t> png(png_signature, png_signature + 8);
  for (const auto& [type, body] : chunks) {
    char name[5] = {};
    std::memcpy(name, type.data(), 4);
    append_png_chunk(png, name, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  }
  return std::string(png.begin(), png.end());
}

std::string& body_of(chunk_list& chunks, const std::string& type, const std::string& starts = "") {
  for (auto& [name, body] : chunks) {
    if (name == type && body.rfind(starts, 0) == 0) return body;
  }
  ADD_FAILURE() << "no " << type;
  return chunks.front().second;
}

// The file's picture written again as mok writes it, with the record saying `inputs` and
// vouching for every chunk, after `change` has had the plane.
std::string rewritten(const std::string& png, const std::function<void(plane&)>& change,
                      const std::function<void(std::string&)>& change_inputs) {
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  plane p;
  std::string reason;
  EXPECT_TRUE(decode_display_png(bytes, p, reason)) << reason;
  display_chunks chunks;
  EXPECT_TRUE(check_display_png(bytes, chunks, reason)) << reason;
  EXPECT_TRUE(chunks.recorded);
  change(p);
  std::string inputs = chunks.inputs;
  change_inputs(inputs);
  const std::vector<uint8_t> out = encode_display_png(p, chunks.painted_on, inputs);
  return std::string(out.begin(), out.end());
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

const std::vector<std::string> sample = {"/S012",  "/Fb124",        "/X1366",       "/G20",
                                         "/Y3366", "/L72086f$%D5%", "/R06286f$mok", "/M0347"};
const char* const day = "2026-12-20 12:00:00";

// A run whose inputs the display file's record holds leaves the file as it is and sends the
// console what the first run sent; it does not paint: a picture whose record vouches for other
// pixels (as only a run of mok's could write it) is what it keeps.
TEST(KeptPicture, TheSameInputsPaintNothing) {
  temp_dir dir;
  mok_env env = env_in(dir);
  env.extra = {"MOK_INIT=" + dir.file("settings")};
  write_file(dir.file("settings"), "Default=/V1123\r\n");
  ASSERT_EQ(run_mok(sample, env, faketime(day)).status, 0);
  const std::string first_console = read_file(env.console).value_or("");
  const std::string painted = read_file(env.screen).value_or("");
  const ino_t inode = inode_of(env.screen);

  write_file(env.console, "");
  const process_result again = run_mok(sample, env, faketime(day));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(read_file(env.console), first_console);
  EXPECT_EQ(inode_of(env.screen), inode) << "written again";
  EXPECT_EQ(read_file(env.screen), painted);

  const std::string other_pixels = rewritten(
      painted, [](plane& p) { p.at(300, 200) ^= 1; }, [](std::string&) {});
  write_file(env.screen, other_pixels);
  const ino_t rewritten_inode = inode_of(env.screen);
  EXPECT_EQ(run_mok(sample, env, faketime(day)).status, 0);
  EXPECT_EQ(inode_of(env.screen), rewritten_inode);
  EXPECT_EQ(read_file(env.screen), other_pixels) << "painted, not taken from the record";
}

// A run with one input changed paints, as does one over a file that anything but mok changed,
// or that an older mok wrote: the file ends as a run into an empty folder writes it.
TEST(KeptPicture, AnythingChangedPaintsAgain) {
  struct setup {
    const char* what;
    std::vector<std::string> args = sample;
    std::string settings = "Default=/V1123\r\n";
    const char* when = day;
    std::function<std::string(const std::string&)> change_file;  // the file before the run
  };
  const auto in_chunks = [](std::function<void(chunk_list&)> change) {
    return [change](const std::string& png) {
      chunk_list chunks = chunks_of(png);
      change(chunks);
      return png_of(chunks);
    };
  };
  std::vector<std::string> other_option = sample;
  other_option[0] = "/S013";
  const setup cases[] = {
      {"an option", other_option, "Default=/V1123\r\n", day, nullptr},
      {"the settings line", sample, "Default=/V1124\r\n", day, nullptr},
      {"the date of a %D5% label", sample, "Default=/V1123\r\n", "2026-12-21 12:00:00", nullptr},
      {"the version in the record, vouched for", sample, "Default=/V1123\r\n", day,
       [](const std::string& png) {
         return rewritten(
             png, [](plane&) {},
             [](std::string& inputs) {
               // As this one would be written by another version of mok.
               const std::size_t at = inputs.find(mok_version);
               if (at != std::string::npos) {
                 inputs.replace(at, std::strlen(mok_version), "0.1-other");
               }
             });
       }},
      {"a pixel of the image data", sample, "Default=/V1123\r\n", day,
       in_chunks([](chunk_list& c) { body_of(c, "IDAT")[60] ^= 1; })},
      {"the palette", sample, "Default=/V1123\r\n", day,
       in_chunks([](chunk_list& c) { body_of(c, "PLTE")[47] = '\x11'; })},
      {"the display state", sample, "Default=/V1123\r\n", day, in_chunks([](chunk_list& c) {
         body_of(c, "tEXt", "Display") = std::string("Display\0off", 11);
       })},
      {"the record", sample, "Default=/V1123\r\n", day,
       in_chunks([](chunk_list& c) { body_of(c, "mkIN").back() ^= 1; })},
      {"no record, as an older mok wrote it", sample, "Default=/V1123\r\n", day,
       in_chunks([](chunk_list& c) { c.erase(c.end() - 2); })},
  };
  for (const setup& c : cases) {
    SCOPED_TRACE(c.what);
    // What a run with these inputs writes into an empty folder.
    temp_dir fresh_dir;
    mok_env fresh = env_in(fresh_dir);
    fresh.extra = {"MOK_INIT=" + fresh_dir.file("settings")};
    write_file(fresh_dir.file("settings"), c.settings);
    ASSERT_EQ(run_mok(c.args, fresh, faketime(c.when)).status, 0);
    const std::string expected = read_file(fresh.screen).value_or("");

    temp_dir dir;
    mok_env env = env_in(dir);
    env.extra = {"MOK_INIT=" + dir.file("settings")};
    write_file(dir.file("settings"), "Default=/V1123\r\n");
    ASSERT_EQ(run_mok(sample, env, faketime(day)).status, 0);
    if (c.change_file) write_file(env.screen, c.change_file(read_file(env.screen).value_or("")));
    const std::string before = read_file(env.screen).value_or("");
    ASSERT_NE(before, expected);
    write_file(dir.file("settings"), c.settings);
    const ino_t inode = inode_of(env.screen);
    EXPECT_EQ(run_mok(c.args, env, faketime(c.when)).status, 0);
    EXPECT_NE(inode_of(env.screen), inode) << "not written";
    EXPECT_EQ(read_file(env.screen), expected);
  }
}

}  // namespace
}  // namespace mok::testing
