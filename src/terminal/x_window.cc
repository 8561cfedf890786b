/*
 * Asks an X server for the sizes of windows over a connection opened and closed within one call.
 * The libxcb functions are reached through a table of pointers, and the query goes ahead only if
 * that table is complete. Built without MOK_HAVE_XCB, it returns an empty entry for each window.
 */
#include "terminal/x_window.h"

#include <dlfcn.h>

#if MOK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>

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
  // A failed load is kept too, not retried. The handle stays open because the pointers lead into
  // the library.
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

}  // namespace
#endif

std::vector<std::optional<pixel_size>> x_window_sizes(const std::string& display,
                                                      const std::vector<uint32_t>& windows) {
  std::vector<std::optional<pixel_size>> sizes(windows.size());
#if MOK_HAVE_XCB
  bool any = false;
  for (const uint32_t w : windows) any = any || w != 0;
  if (display.empty() || !any) return sizes;
  const xcb_library& x = library();
  if (!x.loaded) return sizes;
  xcb_connection_t* c = x.connect(display.c_str(), nullptr);
  if (c == nullptr) return sizes;
  // xcb_connect reports failure through this check, and even a failed connection must be
  // disconnected, so that call sits outside the block.
  if (x.has_error(c) == 0) {
    // Every request first, then the replies: one round trip for them all.
    std::vector<xcb_get_geometry_cookie_t> asked;
    // Zero ids are asked too, keeping asked[i] paired with windows[i]: for {0, 7}, window 7 is
    // index 1 in both.
    for (const uint32_t w : windows) asked.push_back(x.get_geometry(c, w));
    for (std::size_t i = 0; i < windows.size(); ++i) {
      xcb_get_geometry_reply_t* r = x.get_geometry_reply(c, asked[i], nullptr);
      if (r == nullptr) continue;
      if (windows[i] != 0) sizes[i] = pixel_size{r->width, r->height};
      // libxcb leaves freeing the reply to the caller.
      std::free(r);
    }
  }
  x.disconnect(c);
#else
  (void)display;
#endif
  return sizes;
}

}  // namespace mok
