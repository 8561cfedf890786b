// A text file read in the DOS convention: CR bytes are dropped wherever they stand and a 0x1A
// byte ends the text.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace mok {

class sjis_encoder;

// True when something is at path, also what cannot be opened: false only when no such file is
// there.
bool file_exists(const char* path);

class dos_text_file {
 public:
  dos_text_file();
  ~dos_text_file();
  dos_text_file(const dos_text_file&) = delete;
  dos_text_file& operator=(const dos_text_file&) = delete;

  // False when the path cannot be opened for reading or names anything but a regular file (a
  // link to one counts): a folder, a FIFO, a device, a socket.
  bool open(const char* path);

  // Looks through the whole text and, when it is well-formed UTF-8 (a byte-order mark or not)
  // beyond plain ASCII, reads it from the start again, converted to Shift_JIS and without the
  // mark.  Else, and for a stream that cannot be read twice (a pipe), reading goes on as
  // Shift_JIS.  True when the text is converted.  Called after open, before the first gets.
  bool convert_utf8();

  // Like fgets: at most size - 1 bytes through the first line feed, NUL-terminated, so a longer
  // line arrives in parts.  False at the end of the text (the end of the file or a 0x1A byte).
  bool gets(char* buffer, int size);

 private:
  int next_byte();       // -1 at the end of the text
  int next_text_byte();  // next_byte, or the next converted byte when converting
  bool refill_converted();

  std::FILE* file_ = nullptr;
  bool ended_ = false;
  // While converting: the encoder, and Shift_JIS bytes converted but not yet handed out.
  std::unique_ptr<sjis_encoder> encoder_;
  std::string converted_;
  std::size_t converted_at_ = 0;
};

}  // namespace mok
