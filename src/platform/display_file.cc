// STUB (being written)
#include "platform/display_file.h"
namespace mok {
std::string display_file_path() { return "/tmp/mok-screen.png"; }
bool prepare_display_file(const std::string&) { return true; }
std::vector<uint8_t> encode_display_png(const plane&) { return {}; }
save_result save_display_file(const std::string&, const plane&) { return {}; }
}  // namespace mok
