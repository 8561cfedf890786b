// STUB
#include "front/help_screen.h"
namespace mok {
void show_help(console&, bool) {}
}  // namespace mok
