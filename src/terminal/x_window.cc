#include "terminal/x_window.h"

#include <dlfcn.h>

#if MOK_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>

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

namespace mok {

#if MOK_HAVE_XCB
namespace {

// The entry points that looking at a window's class, process and children takes besides.
struct xcb_tree_library {
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) has_error = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
  decltype(&xcb_get_geometry) get_geometry = nullptr;
  decltype(&xcb_get_geometry_reply) get_geometry_reply = nullptr;
  decltype(&xcb_query_tree) query_tree = nullptr;
  decltype(&xcb_query_tree_reply) query_tree_reply = nullptr;
  decltype(&xcb_query_tree_children) query_tree_children = nullptr;
  decltype(&xcb_query_tree_children_length) query_tree_children_length = nullptr;
  decltype(&xcb_intern_atom) intern_atom = nullptr;
  decltype(&xcb_intern_atom_reply) intern_atom_reply = nullptr;
  decltype(&xcb_get_property) get_property = nullptr;
  decltype(&xcb_get_property_reply) get_property_reply = nullptr;
  decltype(&xcb_get_property_value) get_property_value = nullptr;
  decltype(&xcb_get_property_value_length) get_property_value_length = nullptr;
  bool loaded = false;
};

template <typename F>
void look_up(void* handle, F& entry, const char* name) {
  entry = reinterpret_cast<F>(::dlsym(handle, name));
}

const xcb_tree_library& tree_library() {
  static const xcb_tree_library lib = [] {
    xcb_tree_library l;
    void* handle = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return l;
    look_up(handle, l.connect, "xcb_connect");
    look_up(handle, l.has_error, "xcb_connection_has_error");
    look_up(handle, l.disconnect, "xcb_disconnect");
    look_up(handle, l.get_geometry, "xcb_get_geometry");
    look_up(handle, l.get_geometry_reply, "xcb_get_geometry_reply");
    look_up(handle, l.query_tree, "xcb_query_tree");
    look_up(handle, l.query_tree_reply, "xcb_query_tree_reply");
    look_up(handle, l.query_tree_children, "xcb_query_tree_children");
    look_up(handle, l.query_tree_children_length, "xcb_query_tree_children_length");
    look_up(handle, l.intern_atom, "xcb_intern_atom");
    look_up(handle, l.intern_atom_reply, "xcb_intern_atom_reply");
    look_up(handle, l.get_property, "xcb_get_property");
    look_up(handle, l.get_property_reply, "xcb_get_property_reply");
    look_up(handle, l.get_property_value, "xcb_get_property_value");
    look_up(handle, l.get_property_value_length, "xcb_get_property_value_length");
    l.loaded = l.connect && l.has_error && l.disconnect && l.get_geometry && l.get_geometry_reply &&
               l.query_tree && l.query_tree_reply && l.query_tree_children &&
               l.query_tree_children_length && l.intern_atom && l.intern_atom_reply &&
               l.get_property && l.get_property_reply && l.get_property_value &&
               l.get_property_value_length;
    return l;
  }();
  return lib;
}

// The bytes of a property of the window (at most 1 KB), or nothing.
std::optional<std::string> property_of(const xcb_tree_library& x, xcb_connection_t* c,
                                       uint32_t window, xcb_atom_t property, xcb_atom_t type) {
  xcb_get_property_reply_t* r =
      x.get_property_reply(c, x.get_property(c, 0, window, property, type, 0, 256), nullptr);
  if (r == nullptr) return std::nullopt;
  std::optional<std::string> value;
  const int n = x.get_property_value_length(r);
  if (r->type == type && n > 0) {
    value =
        std::string(static_cast<const char*>(x.get_property_value(r)), static_cast<std::size_t>(n));
  }
  std::free(r);
  return value;
}

}  // namespace
#endif

std::optional<x_window_look> look_at_x_window(const std::string& display, uint32_t window) {
#if MOK_HAVE_XCB
  if (display.empty() || window == 0) return std::nullopt;
  const xcb_tree_library& x = tree_library();
  if (!x.loaded) return std::nullopt;
  xcb_connection_t* c = x.connect(display.c_str(), nullptr);
  if (c == nullptr) return std::nullopt;
  std::optional<x_window_look> look;
  if (x.has_error(c) == 0) {
    static const char pid_name[] = "_NET_WM_PID";
    const xcb_intern_atom_cookie_t pid_atom = x.intern_atom(c, 1, sizeof pid_name - 1, pid_name);
    const xcb_query_tree_cookie_t tree = x.query_tree(c, window);
    xcb_intern_atom_reply_t* atom = x.intern_atom_reply(c, pid_atom, nullptr);
    xcb_query_tree_reply_t* t = x.query_tree_reply(c, tree, nullptr);
    if (t != nullptr) {
      look.emplace();
      const xcb_window_t* children = x.query_tree_children(t);
      const int n = x.query_tree_children_length(t);
      std::vector<xcb_get_geometry_cookie_t> asked;
      for (int i = 0; i < n && asked.size() < max_x_children; ++i) {
        asked.push_back(x.get_geometry(c, children[i]));
      }
      for (const xcb_get_geometry_cookie_t& cookie : asked) {
        if (xcb_get_geometry_reply_t* g = x.get_geometry_reply(c, cookie, nullptr)) {
          look->children.push_back({g->x, g->y, g->width, g->height});
          std::free(g);
        }
      }
      std::free(t);
      // WM_CLASS is the instance and the class, each ending in a NUL.
      if (const std::optional<std::string> v =
              property_of(x, c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const std::size_t end = v->find('\0');
        if (end != std::string::npos) {
          const std::string rest = v->substr(end + 1);
          look->wm_class = rest.substr(0, rest.find('\0'));
        }
      }
      if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
        const std::optional<std::string> v =
            property_of(x, c, window, atom->atom, XCB_ATOM_CARDINAL);
        if (v && v->size() >= 4) {
          uint32_t pid = 0;
          std::memcpy(&pid, v->data(), 4);
          look->pid = pid;
        }
      }
    }
    std::free(atom);
  }
  x.disconnect(c);
  return look;
#else
  (void)display;
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace mok
