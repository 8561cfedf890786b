#include "display_format/display_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>

#include "display_format/plane_png.h"
#include "display_format/png_encode.h"
#include "png_reader.h"

namespace mok {
namespace {

plane random_plane(bool on) {
  std::mt19937 random(5);
  plane p;
  for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(random() % 16);
  for (rgb4& c : p.palette) {
    c = rgb4{static_cast<uint8_t>(random() % 16), static_cast<uint8_t>(random() % 16),
             static_cast<uint8_t>(random() % 16)};
  }
  p.display_on = on;
  return p;
}

TEST(DisplayReading, WhatIsWrittenReadsBack) {
  for (const bool on : {true, false}) {
    const plane p = random_plane(on);
    plane back;
    std::string reason;
    ASSERT_TRUE(decode_display_png(encode_display_png(p), back, reason)) << reason;
    EXPECT_EQ(back.pixels, p.pixels);
    EXPECT_EQ(back.palette, p.palette);
    EXPECT_EQ(back.display_on, on);
  }
}

// The rows of a picture as they are inflated: every row its filter byte, then its pixels (slot
// 0 and 1 side by side).
std::vector<uint8_t> raw_rows(int width, int height, int depth, uint8_t filter = 0) {
  const std::size_t row_size = 1 + (static_cast<std::size_t>(width) * depth + 7) / 8;
  std::vector<uint8_t> rows(row_size * static_cast<std::size_t>(height), 0x01);
  for (std::size_t at = 0; at < rows.size(); at += row_size) rows[at] = filter;
  return rows;
}

std::vector<uint8_t> zlib_stream(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> stream(compressBound(static_cast<uLong>(data.size())));
  uLongf length = static_cast<uLongf>(stream.size());
  EXPECT_EQ(compress(stream.data(), &length, data.data(), static_cast<uLong>(data.size())), Z_OK);
  stream.resize(length);
  return stream;
}

// A file built the way a display file is, with one thing changed: its header's sizes and text,
// the image data's bytes, how they are split into chunks and what comes around them.
struct display_like {
  int width = 640, height = 400, depth = 4, palette_entries = 16;
  const char* key = "Display";
  const char* value = "on";
  std::vector<uint8_t> stream;         // the image data; empty: the rows of raw_rows deflated
  std::vector<std::size_t> splits;     // where the image data is cut into another IDAT chunk
  rgb8 colour{17, 34, 51};             // every palette entry
  bool palette_after_image = false;    // a second PLTE after the image data
  std::vector<uint8_t> after_the_end;  // bytes after IEND
  bool empty_image = false;            // one IDAT chunk of no bytes, and no other

  std::vector<uint8_t> bytes() const {
    indexed_png image;
    image.width = width;
    image.height = height;
    image.bit_depth = depth;
    image.palette.assign(static_cast<std::size_t>(palette_entries), colour);
    if (key != nullptr && value != nullptr) image.texts = {{key, value}};
    const std::vector<uint8_t> data = empty_image      ? std::vector<uint8_t>{}
                                      : stream.empty() ? zlib_stream(raw_rows(width, height, depth))
                                                       : stream;
    std::vector<uint8_t> png;
    append_indexed_png_header(png, image);
    std::size_t from = 0;
    for (std::size_t to : splits) {
      append_png_chunk(png, "IDAT", data.data() + from, to - from);
      from = to;
    }
    append_png_chunk(png, "IDAT", data.data() + from, data.size() - from);
    if (palette_after_image) {
      const uint8_t colours[48] = {};
      append_png_chunk(png, "PLTE", colours, sizeof colours);
    }
    append_png_chunk(png, "IEND", nullptr, 0);
    png.insert(png.end(), after_the_end.begin(), after_the_end.end());
    return png;
  }
};

std::vector<uint8_t> image_like_display(int width, int height, int depth, int palette_entries,
                                        const char* key, const char* value) {
  display_like d;
  d.width = width;
  d.height = height;
  d.depth = depth;
  d.palette_entries = palette_entries;
  d.key = key;
  d.value = value;
  return d.bytes();
}

// A display file whose image data inflates to the picture's rows and then goes on: n zero bytes
// more, which deflate packs a thousand to one.
std::vector<uint8_t> bomb(std::size_t n) {
  std::vector<uint8_t> rows = raw_rows(640, 400, 4);
  rows.resize(rows.size() + n, 0);
  display_like d;
  d.stream = zlib_stream(rows);
  return d.bytes();
}

// A copy for a terminal that an older run kept beside the picture is passed over: the file is
// the picture it holds.
TEST(DisplayReading, ACopyKeptByAnOlderRunIsPassedOver) {
  const plane p = random_plane(true);
  plane_png_layout copy;
  copy.cell = {10, 19};
  copy.transparent_margin = true;
  copy.black_clear = true;
  const std::vector<uint8_t> png = testing::with_kept_copy(encode_display_png(p, "2026-12-20"), 10,
                                                           19, 3, encode_plane_png(p, copy));
  display_chunks chunks;
  std::string reason;
  ASSERT_TRUE(check_display_png(png, chunks, reason)) << reason;
  EXPECT_EQ(chunks.painted_on, "2026-12-20");
  plane back;
  ASSERT_TRUE(decode_display_png(png, back, reason)) << reason;
  EXPECT_EQ(back.pixels, p.pixels);
}

// The painting run's date reads back; a date chunk of another form leaves the picture a
// picture, of no known day.
TEST(DisplayReading, ThePaintingDateReadsBack) {
  const plane p = random_plane(true);
  const struct {
    const char* written;
    const char* read;
  } cases[] = {
      {"2026-12-20", "2026-12-20"}, {"1995-03-07", "1995-03-07"}, {"", ""}, {"2026-1-20", ""},
      {"2026/12/20", ""},           {"2026-12-20 ", ""},
  };
  for (const auto& c : cases) {
    display_chunks chunks;
    std::string reason;
    ASSERT_TRUE(check_display_png(encode_display_png(p, c.written), chunks, reason))
        << c.written << ": " << reason;
    EXPECT_EQ(chunks.painted_on, c.read) << c.written;
  }
}

// The chunks of a PNG, to be changed and put together again with their CRCs made right, as
// anything that rewrites a PNG would.
struct chunk {
  std::string type;
  std::vector<uint8_t> body;
};

std::vector<chunk> chunks_of(const std::vector<uint8_t>& png) {
  std::vector<chunk> out;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t n = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                          std::size_t{png[at + 2]} << 8 | png[at + 3];
    out.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                   std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + n)});
    at += 12 + n;
  }
  return out;
}

std::vector<uint8_t> png_of(const std::vector<chunk>& chunks) {
  std::vector<uint8_t> png(png_signature, png_signature + 8);
  for (const chunk& c : chunks) {
    char type[5] = {};
    std::memcpy(type, c.type.data(), 4);
    append_png_chunk(png, type, c.body.data(), c.body.size());
  }
  return png;
}

chunk& named(std::vector<chunk>& chunks, const std::string& type, const std::string& starts = "") {
  for (chunk& c : chunks) {
    if (c.type == type && std::string(c.body.begin(), c.body.end()).rfind(starts, 0) == 0) return c;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return chunks.front();
}

// The record vouches for a file only as written: any chunk changed (its CRC made right), added
// or taken away, or the record itself changed, and it vouches for nothing, though the file may
// still be a picture.
TEST(DisplayReading, TheRecordRefusesAChangedFile) {
  const std::string inputs = "mok 1\npainted 2026-12-20\nS 0 0 7\n";
  const std::vector<uint8_t> png = encode_display_png(random_plane(true), "2026-12-20", inputs);
  display_chunks read;
  std::string reason;
  ASSERT_TRUE(check_display_png(png, read, reason, true)) << reason;
  EXPECT_TRUE(read.recorded);
  EXPECT_EQ(read.inputs, inputs);
  EXPECT_EQ(read.painted_on, "2026-12-20");

  struct change {
    const char* what;
    std::function<void(std::vector<chunk>&)> make;
  };
  const change changes[] = {
      {"a pixel of the image data",
       [](std::vector<chunk>& c) { named(c, "IDAT").body[40] ^= 0x01; }},
      {"a palette entry", [](std::vector<chunk>& c) { named(c, "PLTE").body[3] = 0x11; }},
      {"the display state",
       [](std::vector<chunk>& c) {
         chunk& d = named(c, "tEXt", "Display");
         const std::string off("Display\0off", 11);
         d.body.assign(off.begin(), off.end());
       }},
      {"the day", [](std::vector<chunk>& c) { named(c, "tEXt", "Painted").body.back() = '1'; }},
      {"the record's inputs", [](std::vector<chunk>& c) { named(c, "mkIN").body.back() ^= 1; }},
      {"the record's check", [](std::vector<chunk>& c) { named(c, "mkIN").body[0] ^= 1; }},
      {"a record cut short", [](std::vector<chunk>& c) { named(c, "mkIN").body.resize(3); }},
      {"no record", [](std::vector<chunk>& c) { c.erase(c.end() - 2); }},
      {"a chunk after the record",
       [](std::vector<chunk>& c) {
         c.insert(c.end() - 1, chunk{"tEXt", {'a', 0, 'b'}});
       }},
      {"a chunk before it",
       [](std::vector<chunk>& c) {
         c.insert(c.begin() + 1, chunk{"tEXt", {'a', 0, 'b'}});
       }},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    std::vector<chunk> parts = chunks_of(png);
    c.make(parts);
    const std::vector<uint8_t> changed = png_of(parts);
    display_chunks back;
    reason.clear();
    // Checked whole, as a file its record does not vouch for is.
    const bool picture = check_display_png(changed, back, reason, true);
    EXPECT_FALSE(back.recorded);
    display_chunks whole;
    std::string whole_reason;
    EXPECT_EQ(picture, check_display_png(changed, whole, whole_reason)) << reason;
    EXPECT_EQ(reason, whole_reason);
  }
}

TEST(DisplayReading, WhatIsNotAPictureOfMoks) {
  const std::vector<uint8_t> good = encode_display_png(random_plane(true));
  const auto cut = [&](std::size_t n) {
    return std::vector<uint8_t>(good.begin(), good.begin() + n);
  };
  std::vector<uint8_t> damaged = good;
  damaged[damaged.size() / 2] ^= 0x55;  // inside the image data: its CRC no longer holds
  const std::string text = "Display=on, honestly";
  // The text chunk's length made to claim nearly 2 GB, as a flipped byte can (libpng would
  // allocate all of it before reading a byte).
  std::vector<uint8_t> claiming = good;
  for (std::size_t at = 8; at + 8 <= claiming.size();) {
    const std::size_t length = std::size_t{claiming[at]} << 24 | claiming[at + 1] << 16 |
                               claiming[at + 2] << 8 | claiming[at + 3];
    if (std::memcmp(&claiming[at + 4], "tEXt", 4) == 0) {
      claiming[at] = 0x76;
      break;
    }
    at += 12 + length;
  }
  struct test_case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const test_case cases[] = {
      {"empty", {}},
      {"not a PNG", std::vector<uint8_t>(text.begin(), text.end())},
      {"only the signature", cut(8)},
      {"cut inside the header", cut(20)},
      {"cut inside the image data", cut(good.size() / 2)},
      {"cut before the end chunk", cut(good.size() - 12)},
      {"damaged image data", damaged},
      {"a chunk longer than the file", claiming},
      {"320x200", image_like_display(320, 200, 4, 16, "Display", "on")},
      {"8 bits a pixel", image_like_display(640, 400, 8, 16, "Display", "on")},
      {"a palette of 15", image_like_display(640, 400, 4, 15, "Display", "on")},
      {"no Display text", image_like_display(640, 400, 4, 16, "Comment", "on")},
      {"Display neither on nor off", image_like_display(640, 400, 4, 16, "Display", "maybe")},
      {"image data that runs on after the rows", bomb(1)},
      {"image data that runs on for megabytes", bomb(std::size_t{64} * 1024 * 1024)},
      {"image data one row short",
       [] {
         display_like d;
         std::vector<uint8_t> rows = raw_rows(640, 400, 4);
         rows.resize(rows.size() - 321);
         d.stream = zlib_stream(rows);
         return d.bytes();
       }()},
      {"image data that is no deflate stream",
       [] {
         display_like d;
         d.stream.assign(200, 0xFF);
         return d.bytes();
       }()},
      {"a wrong Adler-32",
       [] {
         display_like d;
         d.stream = zlib_stream(raw_rows(640, 400, 4));
         d.stream.back() ^= 1;
         return d.bytes();
       }()},
      {"an empty IDAT",
       [] {
         display_like d;
         d.empty_image = true;
         return d.bytes();
       }()},
      {"half the image data",
       [] {
         display_like d;
         d.stream = zlib_stream(raw_rows(640, 400, 4));
         d.stream.resize(d.stream.size() / 2);
         return d.bytes();
       }()},
      {"a row of filter 5",
       [] {
         display_like d;
         std::vector<uint8_t> rows = raw_rows(640, 400, 4);
         rows[321 * 7] = 5;
         d.stream = zlib_stream(rows);
         return d.bytes();
       }()},
      {"a row filtered, which mok never does",
       [] {
         display_like d;
         d.stream = zlib_stream(raw_rows(640, 400, 4, 2));
         return d.bytes();
       }()},
      {"a palette entry of no 4-bit intensity",
       [] {
         display_like d;
         d.colour.b = 52;
         return d.bytes();
       }()},
      {"a palette after the image data",
       [] {
         display_like d;
         d.palette_after_image = true;
         return d.bytes();
       }()},
      {"bytes after the end chunk",
       [] {
         display_like d;
         d.after_the_end = {'x'};
         return d.bytes();
       }()},
      {"the image data broken up by another chunk",
       [&] {
         std::vector<uint8_t> png = good;
         // A second image after the end of a whole one, the end chunk moved behind it.
         png.resize(png.size() - 12);
         const uint8_t junk[] = {1, 2, 3};
         append_png_chunk(png, "tEXt", junk, sizeof junk);
         append_png_chunk(png, "IDAT", junk, sizeof junk);
         append_png_chunk(png, "IEND", nullptr, 0);
         return png;
       }()},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    plane p;
    std::string reason;
    display_chunks chunks;
    EXPECT_FALSE(check_display_png(c.bytes, chunks, reason));
    EXPECT_FALSE(reason.empty());
    reason.clear();
    EXPECT_FALSE(decode_display_png(c.bytes, p, reason));
    EXPECT_FALSE(reason.empty());
  }
  // What a display file may be besides mok's own: off, and its image data in several chunks,
  // an empty one among them, cut anywhere.
  display_like split;
  split.value = "off";
  split.stream = zlib_stream(raw_rows(640, 400, 4));
  split.splits = {1, 1, split.stream.size() / 2, split.stream.size() - 2};
  plane p;
  std::string reason;
  ASSERT_TRUE(decode_display_png(split.bytes(), p, reason)) << reason;
  EXPECT_EQ(p.at(0, 0), 0);
  EXPECT_EQ(p.at(1, 0), 1);
  EXPECT_EQ(p.at(639, 399), 1);
  EXPECT_EQ(p.palette[15], (rgb4{1, 2, 3}));
  EXPECT_FALSE(p.display_on);
  // The Adler-32 that ends the stream, cut across chunks anywhere, is read whole: right, it
  // passes; with any of its bytes wrong, the picture is refused.
  const std::size_t size = split.stream.size();
  for (const std::size_t cut : {size - 4, size - 3, size - 1}) {
    for (const std::size_t wrong : {std::size_t{0}, size - 4, size - 1}) {
      SCOPED_TRACE("cut at " + std::to_string(size - cut) + " from the end, byte " +
                   std::to_string(size - wrong) + " from the end wrong");
      display_like d = split;
      d.splits = {cut - 1, cut};
      if (wrong != 0) d.stream[wrong] ^= 0x10;
      reason.clear();
      EXPECT_EQ(decode_display_png(d.bytes(), p, reason), wrong == 0) << reason;
      if (wrong != 0) {
        EXPECT_EQ(reason, "its image data is damaged");
      }
    }
  }
}

// What read_display_file found, checked: a file read is a picture or not by its bytes; one that
// could not be read is no picture, with the reason it was not read; nothing there is no display.
TEST(DisplayReading, WhatWasReadIsChecked) {
  const std::vector<uint8_t> png = encode_display_png(random_plane(true));
  using file = display_file_bytes;
  using result = display_reading::result;
  const std::pair<file, result> cases[] = {
      {file{file::result::read, png, ""}, result::picture},
      {file{file::result::read, {'h', 'i'}, ""}, result::not_a_picture},
      {file{file::result::absent, {}, "No such file or directory"}, result::absent},
      {file{file::result::unreadable, {}, "it is not a regular file"}, result::not_a_picture},
  };
  for (const auto& [read, expected] : cases) {
    for (const display_depth depth : {display_depth::unless_recorded, display_depth::chunks_only}) {
      const display_reading r = check_display_file(read, depth);
      EXPECT_EQ(r.what, expected) << r.reason;
      EXPECT_EQ(r.bytes, read.bytes);
      if (expected == result::picture) {
        EXPECT_TRUE(r.chunks.display_on);
        EXPECT_EQ(r.reason, "");
      }
      if (read.what == file::result::unreadable) {
        EXPECT_EQ(r.reason, read.reason);
      }
      if (expected == result::not_a_picture) {
        EXPECT_FALSE(r.reason.empty());
      }
    }
  }
}

}  // namespace
}  // namespace mok
