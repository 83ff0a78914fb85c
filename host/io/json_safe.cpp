/*
 * Parses JSON text under a size and a nesting limit, and reads values out of the result with
 * fallbacks instead of errors. parse_json_limited() runs both checks over the raw text before the
 * library's parser sees it. The typed getters go through find_member(), so a missing key and a
 * non-object look the same to them and give the default. json_quoted() goes the other way, from
 * text to a JSON string.
 */
#include "host/io/json_safe.h"

#include <cmath>

namespace lk {
namespace {

// nlohmann's parser recurses once per nesting level, so a few hundred kilobytes of '[' would
// exhaust the stack; the depth is therefore measured on the raw text first.
bool nesting_within(std::string_view text, int max_depth, size_t& where) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skips the character after a backslash, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With max_depth 2, "[[[" fails at the third bracket and `where` becomes 2.
      if (++depth > max_depth) {
        where = i;
        return false;
      }
    } else if (c == ']' || c == '}') {
      // A stray closer can take the depth below zero, but the parser rejects the text at that
      // closer and never descends into what follows.
      --depth;
    }
  }
  return true;
}

const nlohmann::json* find_member(const nlohmann::json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

JsonParseResult parse_json_limited(std::string_view text, int max_depth, size_t max_bytes) {
  JsonParseResult r;
  if (text.size() > max_bytes) {
    r.error =
        "JSON text too large (" + std::to_string(text.size()) + " bytes, limit " + std::to_string(max_bytes) + ")";
    return r;
  }
  size_t where = 0;
  if (!nesting_within(text, max_depth, where)) {
    r.error = "JSON nested deeper than " + std::to_string(max_depth) + " at byte " + std::to_string(where);
    return r;
  }
  // The false argument makes bad input come back as a discarded value instead of an exception.
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    r.error = "invalid JSON";
    return r;
  }
  r.value = std::move(doc);
  return r;
}

std::string get_string(const nlohmann::json& obj, std::string_view key, std::string_view def) {
  const nlohmann::json* v = find_member(obj, key);
  if (!v || !v->is_string()) return std::string(def);
  return v->get_ref<const std::string&>();
}

int64_t get_int(const nlohmann::json& obj, std::string_view key, int64_t def) {
  const nlohmann::json* v = find_member(obj, key);
  if (!v) return def;
  // Comes first because is_number_integer() is also true for unsigned values, and the signed read
  // would wrap: 9223372036854775808, one past the int64 maximum, gives `def`.
  if (v->is_number_unsigned()) {
    auto u = v->get<uint64_t>();
    return u > uint64_t(INT64_MAX) ? def : int64_t(u);
  }
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    double d = v->get<double>();
    // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
    if (std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return int64_t(d);
  }
  return def;
}

bool get_bool(const nlohmann::json& obj, std::string_view key, bool def) {
  const nlohmann::json* v = find_member(obj, key);
  if (!v || !v->is_boolean()) return def;
  return v->get<bool>();
}

// The reference points into `obj` or to a static, so it is valid only while `obj` lives unchanged.
const nlohmann::json& get_array(const nlohmann::json& obj, std::string_view key) {
  static const nlohmann::json kEmpty = nlohmann::json::array();
  const nlohmann::json* v = find_member(obj, key);
  return v && v->is_array() ? *v : kEmpty;
}

const nlohmann::json& get_object(const nlohmann::json& obj, std::string_view key) {
  static const nlohmann::json kEmpty = nlohmann::json::object();
  const nlohmann::json* v = find_member(obj, key);
  return v && v->is_object() ? *v : kEmpty;
}

// Takes one step per turn. "a/" gives the step "a" with `more` set, then an empty step, which ends
// in nullptr. The result points into `root`.
const nlohmann::json* member_at_path(const nlohmann::json& root, std::string_view path) {
  const nlohmann::json* cur = &root;
  if (path.empty()) return cur;
  bool more = true;
  while (more) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    more = slash != std::string_view::npos;
    path = more ? path.substr(slash + 1) : std::string_view{};
    if (step.empty()) return nullptr;
    if (cur->is_object()) {
      cur = find_member(*cur, step);
    } else if (cur->is_array()) {
      // Nine digits keep the index below 10^9, so it cannot overflow even a 32-bit size_t.
      if (step.size() > 9) return nullptr;
      size_t index = 0;
      for (char c : step) {
        if (c < '0' || c > '9') return nullptr;
        index = index * 10 + size_t(c - '0');
      }
      cur = index < cur->size() ? &(*cur)[index] : nullptr;
    } else {
      return nullptr;
    }
    if (!cur) return nullptr;
  }
  return cur;
}

std::string json_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
          out += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace lk
