#include "terminal/x_window.h"

#include <dlfcn.h>

#if MOK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>

#include "os/child_answer.h"

namespace mok {

#if MOK_HAVE_XCB
namespace {

// libxcb's entry points used here, looked up once.
struct xcb_library {
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) has_error = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
  decltype(&xcb_get_geometry) get_geometry = nullptr;
  decltype(&xcb_get_geometry_reply) get_geometry_reply = nullptr;
  bool loaded = false;
};

const xcb_library& library() {
  static const xcb_library lib = [] {
    xcb_library l;
    void* handle = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.connect = reinterpret_cast<decltype(l.connect)>(::dlsym(handle, "xcb_connect"));
    l.has_error =
        reinterpret_cast<decltype(l.has_error)>(::dlsym(handle, "xcb_connection_has_error"));
    l.disconnect = reinterpret_cast<decltype(l.disconnect)>(::dlsym(handle, "xcb_disconnect"));
    l.get_geometry =
        reinterpret_cast<decltype(l.get_geometry)>(::dlsym(handle, "xcb_get_geometry"));
    l.get_geometry_reply =
        reinterpret_cast<decltype(l.get_geometry_reply)>(::dlsym(handle, "xcb_get_geometry_reply"));
    l.loaded = l.connect && l.has_error && l.disconnect && l.get_geometry && l.get_geometry_reply;
    return l;
  }();
  return lib;
}

// Each window's answer as the child sends it: a byte that says whether the server knew it, then
// its width and height as 16-bit numbers, as X has them.
constexpr std::size_t answer_bytes = 5;

std::string ask_sizes(const xcb_library& x, const std::string& display,
                      const std::vector<uint32_t>& windows) {
  std::string answer(windows.size() * answer_bytes, '\0');
  xcb_connection_t* c = x.connect(display.c_str(), nullptr);
  if (c == nullptr) return answer;
  if (x.has_error(c) == 0) {
    // Every request first, then the replies: one round trip for them all.
    std::vector<xcb_get_geometry_cookie_t> asked;
    for (const uint32_t w : windows) asked.push_back(x.get_geometry(c, w));
    for (std::size_t i = 0; i < windows.size(); ++i) {
      xcb_get_geometry_reply_t* r = x.get_geometry_reply(c, asked[i], nullptr);
      if (r == nullptr) continue;
      if (windows[i] != 0) {
        char* at = &answer[i * answer_bytes];
        at[0] = 1;
        at[1] = static_cast<char>(r->width >> 8);
        at[2] = static_cast<char>(r->width);
        at[3] = static_cast<char>(r->height >> 8);
        at[4] = static_cast<char>(r->height);
      }
      std::free(r);
    }
  }
  x.disconnect(c);
  return answer;
}

}  // namespace
#endif

x_window_reply x_window_sizes(const std::string& display, const std::vector<uint32_t>& windows,
                              std::chrono::milliseconds limit) {
  x_window_reply reply;
  reply.sizes.resize(windows.size());
#if MOK_HAVE_XCB
  bool any = false;
  for (const uint32_t w : windows) any = any || w != 0;
  if (display.empty() || !any) return reply;
  // Loaded here, so that the child has nothing to load.
  const xcb_library& x = library();
  if (!x.loaded) return reply;
  const std::size_t size = windows.size() * answer_bytes;
  const child_answer a =
      answer_from_child([&] { return ask_sizes(x, display, windows); }, size, limit);
  reply.waited_out = a.how == child_answer::end::waited_out;
  if (a.how != child_answer::end::answered || a.bytes.size() != size) return reply;
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(a.bytes[i]); };
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const std::size_t at = i * answer_bytes;
    if (byte(at) == 1) {
      reply.sizes[i] =
          pixel_size{byte(at + 1) << 8 | byte(at + 2), byte(at + 3) << 8 | byte(at + 4)};
    }
  }
#else
  (void)display;
  (void)limit;
#endif
  return reply;
}

}  // namespace mok
