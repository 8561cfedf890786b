// STUB: replaced by the real graphics layer.
#include "platform/graphics.h"
#include <utility>
namespace mok {
const unsigned char pc98_driver[] = "PC-9801";
const char bgi_not_initialized_message[] = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";
const std::array<rgb4, palette_size> default_palette = {};
graphics::graphics(console& con, std::function<bool()> prepare) : con_(con), prepare_display_(std::move(prepare)) {}
int graphics::registerbgidriver(const void*) { return 0; }
void graphics::initgraph(int16_t*, int16_t*, const char*) { started_ = open_ = true; plane_.display_on = true; }
void graphics::closegraph() { plane_.display_on = false; }
void graphics::setrgbpalette(int16_t, int16_t, int16_t, int16_t) {}
void graphics::setbkcolor(int16_t) {}
void graphics::setcolor(int16_t) {}
void graphics::setlinestyle(int16_t, uint16_t, int16_t) {}
void graphics::line(int, int, int, int) {}
void graphics::setfillstyle(int16_t, int16_t) {}
void graphics::setfillpattern(const uint8_t*, int16_t) {}
void graphics::bar(int, int, int, int) {}
void graphics::settextstyle(int16_t, int16_t, int16_t) {}
void graphics::setusercharsize(int, int, int, int) {}
void graphics::settextjustify(int16_t, int16_t) {}
void graphics::outtextxy(int, int, const char*) {}
void graphics::require_started() {}
}  // namespace mok
