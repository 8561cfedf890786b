/*
 * Parses JSON by recursive descent in a single pass over the text. value picks the reading method
 * by the first character, and object and array call it again for what they hold. The methods share
 * the position at_ and the count of values still allowed. The first error returns false through
 * every caller up to parse_json, which drops the half-built tree. get and whole then read from a
 * finished tree.
 */
#include "terminal/kitty/json_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mok {

namespace {

constexpr int max_depth = 64;

// Serves for one text: at_ only moves forward, never past the end, and nodes_left_ only falls. The
// text is held by reference and must outlive the reader.
class reader {
 public:
  reader(const std::string& text, std::size_t max_nodes) : s_(text), nodes_left_(max_nodes) {}

  bool whole(json_value& v) {
    // value skips the blanks before it but not those after, so they are skipped here. Anything
    // still left, as in "[1] 2", makes the text bad.
    if (!value(v, 0)) return false;
    blanks();
    return at_ == s_.size();
  }

 private:
  void blanks() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }

  bool word(const char* w) {
    const std::size_t n = std::strlen(w);
    // Near the end compare takes the shorter rest, so "tru" fails without a read past the text.
    // at_ moves only on a match.
    if (s_.compare(at_, n, w) != 0) return false;
    at_ += n;
    return true;
  }

  bool value(json_value& v, int depth) {
    // Every value counts, a member's too: text of a few bytes a value ("[0,0,0...") builds no
    // tree past the bound.
    if (nodes_left_ == 0) return false;
    // Paid before any nested value is read: "[0,0,0]" takes four, one for the array and three for
    // its items.
    --nodes_left_;
    blanks();
    if (at_ >= s_.size()) return false;
    switch (s_[at_]) {
      case '{':
        return object(v, depth + 1);
      case '[':
        return array(v, depth + 1);
      case '"':
        v.type = json_value::kind::string;
        return string(v.text);
      case 't':
        v.type = json_value::kind::boolean;
        v.boolean = true;
        return word("true");
      case 'f':
        v.type = json_value::kind::boolean;
        // v.boolean is left alone: every caller passes a fresh json_value, whose default is false.
        // In the same way "null" needs no type set.
        return word("false");
      case 'n':
        return word("null");
      default:
        // Takes every other character; number refuses what starts with neither a digit nor '-',
        // such as the ']' in "[1,]".
        return number(v);
    }
  }

  bool object(json_value& v, int depth) {
    // The outermost array or object has depth 1, so 64 nested ones pass and the 65th is refused.
    // This bounds the recursion and so the stack.
    if (depth > max_depth) return false;
    v.type = json_value::kind::object;
    ++at_;
    blanks();
    if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
    for (;;) {
      blanks();
      std::string name;
      if (at_ >= s_.size() || s_[at_] != '"' || !string(name)) return false;
      blanks();
      if (at_ >= s_.size() || s_[at_] != ':') return false;
      ++at_;
      v.members.emplace_back(std::move(name), json_value{});
      // The value is built in place. The reference stays good because the recursion adds only to
      // that value's own vectors, not to v.members.
      if (!value(v.members.back().second, depth)) return false;
      blanks();
      if (at_ >= s_.size()) return false;
      if (s_[at_] == '}') return ++at_, true;
      // After a comma the loop asks for another name, so "{\"a\":1,}" is refused.
      if (s_[at_++] != ',') return false;
    }
  }

  bool array(json_value& v, int depth) {
    if (depth > max_depth) return false;
    v.type = json_value::kind::array;
    ++at_;
    blanks();
    if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
    for (;;) {
      v.items.emplace_back();
      if (!value(v.items.back(), depth)) return false;
      blanks();
      if (at_ >= s_.size()) return false;
      if (s_[at_] == ']') return ++at_, true;
      if (s_[at_++] != ',') return false;
    }
  }

  bool number(json_value& v) {
    const std::size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ > from;
    };
    // The form is checked by hand because strtod also accepts what JSON does not, such as "inf" or
    // hexadecimal.
    if (!digits()) return false;
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!digits()) return false;
    }
    v.type = json_value::kind::number;
    // An exponent too large, as in "1e999", gives infinity and not a failure; whole then returns
    // its fallback.
    v.number = std::strtod(s_.substr(start, at_ - start).c_str(), nullptr);
    return true;
  }

  bool hex4(unsigned& u) {
    if (at_ + 4 > s_.size()) return false;
    u = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      u <<= 4;
      if (c >= '0' && c <= '9') {
        u |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        u |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        u |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // Appends c as one to four bytes. For 0xE9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six
  // 0x80 | 0x29 = 0xA9. Surrogates must be dealt with before the call.
  static void utf8(std::string& out, unsigned c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool string(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= s_.size()) return false;
      const char c = s_[at_++];
      if (c == '"') return true;
      // Without the cast, bytes of UTF-8 text would be negative where char is signed, and be
      // refused as controls.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      switch (s_[at_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned u = 0;
          if (!hex4(u)) return false;
          if (u >= 0xD800 && u < 0xDC00) {
            // A pair of surrogates makes one character beyond the first plane.
            unsigned low = 0;
            if (!word("\\u") || !hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          } else if (u >= 0xDC00 && u < 0xE000) {
            // A second half with no first before it stands for no character.
            return false;
          }
          utf8(out, u);
          break;
        }
        default:
          return false;
      }
    }
  }

  const std::string& s_;
  std::size_t at_ = 0;
  std::size_t nodes_left_;
};

}  // namespace

const json_value* json_value::get(const char* name) const {
  for (const auto& m : members) {
    if (m.first == name) return &m.second;
  }
  return nullptr;
}

long long json_value::whole(long long fallback) const {
  // Written as !(... < 9e15) so that NaN falls back too. The limit lies below 2^53, where a double
  // holds every whole number exactly, so the cast loses nothing; 2.5 fails the floor test.
  if (type != kind::number || !(std::fabs(number) < 9e15) || std::floor(number) != number) {
    return fallback;
  }
  return static_cast<long long>(number);
}

std::optional<json_value> parse_json(const std::string& text, std::size_t max_nodes) {
  json_value v;
  reader r(text, max_nodes);
  if (!r.whole(v)) return std::nullopt;
  return v;
}

}  // namespace mok
