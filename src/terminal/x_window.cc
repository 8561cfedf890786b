/*
 * Asks an X server for the sizes of windows, or for the look of one window, through libxcb opened
 * at run time. Both public functions run the X calls in a child under a time limit, and the result
 * comes back as a flat string of bytes that the parent decodes. The encoder and decoder of each
 * exchange must therefore agree byte for byte. The table of libxcb entry points is filled in the
 * parent before the child is asked for. Built without MOK_HAVE_XCB, both functions return a reply
 * with nothing found.
 */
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
  // True when every pointer above was found. Both public functions check it before any of the
  // pointers is called.
  bool loaded = false;
};

// The type of the entry decides the cast, so a pointer declared from xcb's header gets the
// matching signature.
template <typename F>
bool look_up(void* handle, F& entry, const char* name) {
  entry = reinterpret_cast<F>(::dlsym(handle, name));
  return entry != nullptr;
}

// The static is filled on the first call and shared afterwards. The handle is not closed, because
// the pointers lead into the library for as long as they are kept.
const xcb_library& library() {
  static const xcb_library lib = [] {
    xcb_library l;
    void* handle = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return l;
    bool all = true;
    // The &= does not short-circuit, so the lookups go on after a miss, and a single miss leaves
    // all false.
    all &= look_up(handle, l.connect, "xcb_connect");
    all &= look_up(handle, l.has_error, "xcb_connection_has_error");
    all &= look_up(handle, l.disconnect, "xcb_disconnect");
    all &= look_up(handle, l.get_geometry, "xcb_get_geometry");
    all &= look_up(handle, l.get_geometry_reply, "xcb_get_geometry_reply");
    all &= look_up(handle, l.query_tree, "xcb_query_tree");
    all &= look_up(handle, l.query_tree_reply, "xcb_query_tree_reply");
    all &= look_up(handle, l.query_tree_children, "xcb_query_tree_children");
    all &= look_up(handle, l.query_tree_children_length, "xcb_query_tree_children_length");
    all &= look_up(handle, l.intern_atom, "xcb_intern_atom");
    all &= look_up(handle, l.intern_atom_reply, "xcb_intern_atom_reply");
    all &= look_up(handle, l.get_property, "xcb_get_property");
    all &= look_up(handle, l.get_property_reply, "xcb_get_property_reply");
    all &= look_up(handle, l.get_property_value, "xcb_get_property_value");
    all &= look_up(handle, l.get_property_value_length, "xcb_get_property_value_length");
    l.loaded = all;
    return l;
  }();
  return lib;
}

// Each window's answer as the child sends it: a byte that says whether the server knew it, then
// its width and height as 16-bit numbers, as X has them.
constexpr std::size_t answer_bytes = 5;

// The answer has its full length from the start, filled with zeros. A failed connection or an
// unknown window thus leaves "not known" in its slot, and the length still matches what the parent
// checks.
std::string ask_sizes(const xcb_library& x, const std::string& display,
                      const std::vector<uint32_t>& windows) {
  std::string answer(windows.size() * answer_bytes, '\0');
  xcb_connection_t* c = x.connect(display.c_str(), nullptr);
  if (c == nullptr) return answer;
  if (x.has_error(c) == 0) {
    // Every request first, then the replies: one round trip for them all.
    std::vector<xcb_get_geometry_cookie_t> asked;
    // Zeros are asked about too, so that asked[i] stays the cookie of windows[i]; their replies
    // are dropped below.
    for (const uint32_t w : windows) asked.push_back(x.get_geometry(c, w));
    for (std::size_t i = 0; i < windows.size(); ++i) {
      xcb_get_geometry_reply_t* r = x.get_geometry_reply(c, asked[i], nullptr);
      // No reply means an error, such as a window that no longer exists. The slot keeps its zero
      // first byte.
      if (r == nullptr) continue;
      if (windows[i] != 0) {
        char* at = &answer[i * answer_bytes];
        at[0] = 1;
        // High byte first: a width of 1920 is 0x0780 and goes as 0x07, 0x80, which the parent
        // joins as 7 * 256 + 128.
        at[1] = static_cast<char>(r->width >> 8);
        at[2] = static_cast<char>(r->width);
        at[3] = static_cast<char>(r->height >> 8);
        at[4] = static_cast<char>(r->height);
      }
      // libxcb hands replies over as malloc'ed memory that the caller must free.
      std::free(r);
    }
  }
  // Also reached when has_error reported a failure: libxcb still returns a connection object then,
  // and it has to be released.
  x.disconnect(c);
  return answer;
}

// The bytes of a property of the window (at most 1 KB), or nothing.
std::optional<std::string> property_of(const xcb_library& x, xcb_connection_t* c, uint32_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
  // The length of 256 counts 32-bit units, which makes 1024 bytes; a longer value is cut there.
  // The first 0 after the connection keeps the property from being deleted by the read.
  xcb_get_property_reply_t* r =
      x.get_property_reply(c, x.get_property(c, 0, window, property, type, 0, 256), nullptr);
  if (r == nullptr) return std::nullopt;
  std::optional<std::string> value;
  const int n = x.get_property_value_length(r);
  // A missing property comes back with type None, and one of another type without its value. An
  // empty property also counts as nothing.
  if (r->type == type && n > 0) {
    value =
        std::string(static_cast<const char*>(x.get_property_value(r)), static_cast<std::size_t>(n));
  }
  std::free(r);
  return value;
}

// The look as the child asks it.
std::optional<x_window_look> ask_look(const xcb_library& x, const std::string& display,
                                      uint32_t window) {
  xcb_connection_t* c = x.connect(display.c_str(), nullptr);
  if (c == nullptr) return std::nullopt;
  std::optional<x_window_look> look;
  if (x.has_error(c) == 0) {
    static const char pid_name[] = "_NET_WM_PID";
    // The 1 asks for the atom only if it exists, so the server does not create it; otherwise the
    // reply holds XCB_ATOM_NONE. The size leaves out the closing NUL.
    const xcb_intern_atom_cookie_t pid_atom = x.intern_atom(c, 1, sizeof pid_name - 1, pid_name);
    const xcb_query_tree_cookie_t tree = x.query_tree(c, window);
    const xcb_get_geometry_cookie_t own = x.get_geometry(c, window);
    xcb_intern_atom_reply_t* atom = x.intern_atom_reply(c, pid_atom, nullptr);
    xcb_query_tree_reply_t* t = x.query_tree_reply(c, tree, nullptr);
    xcb_get_geometry_reply_t* size = x.get_geometry_reply(c, own, nullptr);
    // The tree and the size are both required for a look. The atom is not: without it the process
    // is simply left unset.
    if (t != nullptr && size != nullptr) {
      look.emplace();
      look->width = size->width;
      look->height = size->height;
      const xcb_window_t* children = x.query_tree_children(t);
      const int n = x.query_tree_children_length(t);
      std::vector<xcb_get_geometry_cookie_t> asked;
      // The cap keeps the encoded look within max_look_bytes and within what look_reader accepts.
      for (int i = 0; i < n && asked.size() < max_x_children; ++i) {
        asked.push_back(x.get_geometry(c, children[i]));
      }
      for (const xcb_get_geometry_cookie_t& cookie : asked) {
        // A child window may vanish between the tree and this request; it is then skipped, so the
        // list can be shorter than the tree's.
        if (xcb_get_geometry_reply_t* g = x.get_geometry_reply(c, cookie, nullptr)) {
          look->children.push_back({g->x, g->y, g->width, g->height});
          std::free(g);
        }
      }
      // WM_CLASS is the instance and the class, each ending in a NUL.
      if (const std::optional<std::string> v =
              property_of(x, c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        // For "xterm\0XTerm\0", end is 5, rest is "XTerm\0" and the class becomes "XTerm". Without
        // a first NUL the class stays empty; without the last one, rest is taken whole.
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
          // The value is in this machine's byte order, as X serves 32-bit properties in the
          // client's order, so a plain copy will do.
          std::memcpy(&pid, v->data(), 4);
          look->pid = pid;
        }
      }
    }
    std::free(size);
    std::free(t);
    std::free(atom);
  }
  x.disconnect(c);
  return look;
}

// The look as it crosses the pipe: a byte that says whether there is one, the width and height,
// the process and the class's length (each 32 bits, high byte first), the class, the number of
// children, and each child's x, y, width and height.
void put_number(std::string& out, int64_t v) {
  // Negative values wrap to 32 bits: -5 becomes 0xFFFFFFFB, and the reader's cast to int32_t turns
  // it back into -5.
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(u >> shift);
}

// No look is a single zero byte. The order of the fields must stay the same as in
// look_reader::read.
std::string look_bytes(const std::optional<x_window_look>& look) {
  std::string out(1, look ? '\1' : '\0');
  if (!look) return out;
  put_number(out, look->width);
  put_number(out, look->height);
  put_number(out, look->pid);
  put_number(out, static_cast<int64_t>(look->wm_class.size()));
  out += look->wm_class;
  put_number(out, static_cast<int64_t>(look->children.size()));
  for (const x_child_window& w : look->children) {
    put_number(out, w.x);
    put_number(out, w.y);
    put_number(out, w.width);
    put_number(out, w.height);
  }
  return out;
}

// A property is at most 1 KB, and the children are at most max_x_children.
constexpr std::size_t max_look_bytes = 1 + 4 * 4 + 1024 + 4 + max_x_children * 16;

// Reads what look_bytes wrote; nothing where the bytes do not hold it whole.
class look_reader {
 public:
  explicit look_reader(const std::string& bytes) : bytes_(bytes) {}

  // A short read sets ok_ to false for good and yields zeros, so several numbers can be read
  // before one check of ok_.
  std::optional<x_window_look> read() {
    if (bytes_.empty() || bytes_[0] != '\1') return std::nullopt;
    at_ = 1;
    x_window_look look;
    look.width = static_cast<int>(number());
    look.height = static_cast<int>(number());
    look.pid = number();
    const uint32_t class_size = number();
    // ok_ is tested first, as class_size means nothing after a short read. The size is then held
    // against the bytes left before substr and at_ rely on it.
    if (!ok_ || class_size > 1024 || bytes_.size() - at_ < class_size) return std::nullopt;
    look.wm_class = bytes_.substr(at_, class_size);
    at_ += class_size;
    const uint32_t count = number();
    // Bounding the count here also bounds the loop, even where the bytes run out halfway.
    if (!ok_ || count > max_x_children) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
      x_child_window w;
      // x and y are signed 16-bit numbers on the wire, the sizes unsigned.
      w.x = static_cast<int32_t>(number());
      w.y = static_cast<int32_t>(number());
      w.width = static_cast<int>(number());
      w.height = static_cast<int>(number());
      look.children.push_back(w);
    }
    // Left-over bytes are refused as well as missing ones.
    if (!ok_ || at_ != bytes_.size()) return std::nullopt;
    return look;
  }

 private:
  uint32_t number() {
    // at_ never passes the end, so the subtraction cannot wrap: it starts at 1 in a non-empty
    // string and moves on only by amounts found to be there.
    if (bytes_.size() - at_ < 4) {
      ok_ = false;
      return 0;
    }
    uint32_t v = 0;
    // Through uint8_t, since a signed char of 0x80 or more would spread its sign over the higher
    // bits.
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes_[at_++]);
    return v;
  }

  // A reference, so the string must outlive the reader.
  const std::string& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace
#endif

// The sizes keep the order and number of the windows asked about; an entry left at its default
// means its size was not learned.
x_window_reply x_window_sizes(const std::string& display, const std::vector<uint32_t>& windows,
                              std::chrono::milliseconds limit) {
  x_window_reply reply;
  reply.sizes.resize(windows.size());
#if MOK_HAVE_XCB
  bool any = false;
  // With nothing but zeros, or no windows at all, no child is needed.
  for (const uint32_t w : windows) any = any || w != 0;
  if (display.empty() || !any) return reply;
  // Loaded here, so that the child has nothing to load.
  const xcb_library& x = library();
  if (!x.loaded) return reply;
  const std::size_t size = windows.size() * answer_bytes;
  const child_answer a =
      answer_from_child([&] { return ask_sizes(x, display, windows); }, size, limit);
  reply.waited_out = a.how == child_answer::end::waited_out;
  // Slots are found by offset alone, so an answer of any other length is dropped whole.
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

// An empty look can mean that the window was unknown, the answer did not decode or the child gave
// none; waited_out tells the time limit apart from these.
x_window_look_reply look_at_x_window(const std::string& display, uint32_t window,
                                     std::chrono::milliseconds limit) {
  x_window_look_reply reply;
#if MOK_HAVE_XCB
  if (display.empty() || window == 0) return reply;
  // Loaded here, so that the child has nothing to load.
  const xcb_library& x = library();
  if (!x.loaded) return reply;
  // The size of a look varies, so the largest possible one is passed, and the reader checks the
  // actual length.
  const child_answer a = answer_from_child([&] { return look_bytes(ask_look(x, display, window)); },
                                           max_look_bytes, limit);
  reply.waited_out = a.how == child_answer::end::waited_out;
  if (a.how == child_answer::end::answered) reply.look = look_reader(a.bytes).read();
#else
  (void)display;
  (void)window;
  (void)limit;
#endif
  return reply;
}

}  // namespace mok
