// STUB
#include "front/option_parser.h"
namespace mok {
int16_t hex_digit_value(char) { return -1; }
void parse_options(const arg_list&, int16_t, layer_settings&, console&) {}
}  // namespace mok
