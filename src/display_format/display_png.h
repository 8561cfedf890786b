// The display file's format: one indexed-colour PNG of the graphics plane, its palette and the
// display's on/off state, that any viewer can open; written, checked and read back, for showing
// the display as it stands without painting it anew.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/plane.h"
#include "os/display_file.h"

namespace mok {

// The PNG bytes of the plane: 640x400, 4-bit indexed, PLTE of the 16 slots (rgb8_of),
// tEXt "Display" = "on" or "off".  painted_on, where given, is the local date of the run that
// painted it, "2026-12-20", kept in the tEXt chunk painted_key.  No copy made for a terminal goes
// with it: --show makes its own from the plane it checks, which costs less than checking a copy.
// inputs, where given, describes everything that made the picture (see display_chunks::inputs);
// it goes in the record chunk, the last before the end.
std::vector<uint8_t> encode_display_png(const plane& p, std::string_view painted_on = {},
                                        std::string_view inputs = {});

// "Painted": the key of the text chunk that holds the painting run's date.
extern const char painted_key[8];

// "mkIN": the private chunk that records what made the picture.  Its body is a CRC-32 (four
// bytes, most significant first) of the CRC fields of every chunk before it, in order, and of
// the inputs, then the inputs.  It is unsafe to copy: an editor that changes the picture is to drop
// it.
extern const char record_chunk_type[5];

// What the display file's chunks say: whether the display is on and the day it was painted.  A
// copy for a terminal that an older run kept beside the picture (chunk mkTC) is passed over, as
// any ancillary chunk of no use is.
struct display_chunks {
  bool display_on = false;
  std::string painted_on;  // the painting run's local date, "2026-12-20"; empty when not kept
  std::array<rgb4, palette_size> palette{};
  // The record's inputs, where the record is the last chunk before the end and its check
  // matches every chunk before it: the file is then whole as the run that wrote it made it.
  // Anything else (no record, one damaged, a chunk changed, added or taken away since) leaves
  // recorded false.
  bool recorded = false;
  std::string inputs;
};

// Checks that the bytes are a display file as mok writes it (a 640x400 PNG of 4-bit palette
// indices, 16 palette entries of 4-bit intensities before the image, the tEXt chunk "Display"
// saying "on" or "off", every chunk whole and its CRC right, image data that inflates to exactly
// the picture's rows with known filters, the end chunk last and nothing after it) and reads its
// chunks.  False, with the reason, for anything else.  Its time is bounded by the bytes' size
// whatever the image data claims.  With image_unless_recorded the image data is inflated only
// where the record vouches for no picture (chunks.recorded false); the chunks and their CRCs are
// always checked.
bool check_display_png(const std::vector<uint8_t>& bytes, display_chunks& chunks,
                       std::string& reason, bool image_unless_recorded = false);

struct display_reading {
  enum class result {
    picture,        // bytes, chunks and screen hold it
    absent,         // nothing at the path: no display yet
    not_a_picture,  // something else, or a picture mok did not write; reason says what
  };
  result what = result::absent;
  std::vector<uint8_t> bytes;  // the file as it is
  display_chunks chunks;
  std::string reason;  // for the user, when it is not a picture
};

// How far check_display_file checks the file.
enum class display_depth {
  // As check_display_png checks with image_unless_recorded: a file whose record vouches for
  // it is not inflated; its pixels, where they are wanted, come from decode_display_png.
  unless_recorded,
  // The chunks alone, for a painting run that only wants to know whether the file's record is
  // the one its inputs make: "picture" then says no more than that the chunks are whole.
  chunks_only,
};

// The display file as read_display_file found it at its path, checked as check_display_png
// checks: absent stays absent, a file that could not be read is not a picture, with its reason.
display_reading check_display_file(display_file_bytes file,
                                   display_depth depth = display_depth::unless_recorded);

// The plane that a display file's bytes hold, where check_display_png finds them a display file
// as mok writes it.  False, with the reason, for anything else.
bool decode_display_png(const std::vector<uint8_t>& bytes, plane& screen, std::string& reason);

}  // namespace mok
