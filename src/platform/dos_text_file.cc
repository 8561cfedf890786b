// STUB
#include "platform/dos_text_file.h"
namespace mok {
dos_text_file::~dos_text_file() { if (file_) std::fclose(file_); }
bool dos_text_file::open(const char*) { return false; }
bool dos_text_file::gets(char*, int) { return false; }
int dos_text_file::next_byte() { return -1; }
}  // namespace mok
