// JSON text, paths and message helpers of the scene loader.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/scene/loader_detail.h"

namespace lk::loader_detail {

void line_column(std::string_view text, size_t offset, int& line, int& column) {
  offset = std::min(offset, text.size());
  line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++line, line_start = i + 1;
  column = int(offset - line_start) + 1;
}

namespace {

// Finds the first bracket that nests deeper than `max_depth`, outside strings and comments.
// Checked before parsing so that a hostile file cannot exhaust the parser's stack. Comments are
// skipped as the parsers skip them: a quote inside one must not make the brackets after it look
// like text.
bool too_deep(std::string_view text, int max_depth, size_t& where) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) return false;  // the parsers stop at the open comment
      i = close + 1;
    } else if (c == '"')
      in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > max_depth) return where = i, true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Builds the document straight from the parser's events (no callback per event, no key sets):
// a key met again in the same object is noted as a duplicate, and its last value is kept, as
// the document parser does. The first syntax error stops the parse with its position and message.
class DocumentBuilder {
 public:
  DocumentBuilder(json& root, std::vector<DuplicateKey>& duplicates) : root_(root), duplicates_(duplicates) {}
  size_t error_position = 0;
  std::string error_message;
  bool failed = false;

  bool null() { return put(nullptr), true; }
  bool boolean(bool v) { return put(v), true; }
  bool number_integer(json::number_integer_t v) { return put(v), true; }
  bool number_unsigned(json::number_unsigned_t v) { return put(v), true; }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v), true; }
  bool string(json::string_t& v) { return put(std::move(v)), true; }
  bool binary(json::binary_t& v) { return put(json::binary_t(std::move(v))), true; }
  bool start_object(std::size_t) {
    open_.push_back(put(json::value_t::object));
    return true;
  }
  bool key(json::string_t& k) {
    json::object_t& obj = *open_.back()->get_ptr<json::object_t*>();
    auto [it, added] = obj.try_emplace(k);
    if (!added) duplicates_.push_back({k, keys_});  // the key's ordinal, made an offset after the parse
    ++keys_;
    member_ = &it->second;
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back(put(json::value_t::array));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& ex) {
    failed = true;
    error_position = pos;
    error_message = ex.what();
    return false;
  }

 private:
  template <class V>
  json* put(V&& v) {
    if (open_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json* top = open_.back();
    if (json::array_t* arr = top->get_ptr<json::array_t*>()) {
      arr->emplace_back(std::forward<V>(v));
      return &arr->back();
    }
    *member_ = json(std::forward<V>(v));
    return member_;
  }
  json& root_;
  std::vector<DuplicateKey>& duplicates_;
  size_t keys_ = 0;          // the object keys read so far
  std::vector<json*> open_;  // the open objects and arrays
  json* member_ = nullptr;   // the value of the object key just read
};

// A direct parser for what scene files hold: ASCII text, the short escapes, numbers, comments.
// It builds the same document (number kinds, duplicate keys, last value kept) as the full parser
// and gives up (false) on anything else, including every error: the full parser then reads the
// text again and gives the message.
class FastParser {
 public:
  FastParser(std::string_view text, std::vector<DuplicateKey>& duplicates)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), duplicates_(duplicates) {}

  bool parse(json& out) {
    if (*std::localeconv()->decimal_point != '.') return false;  // strtod would read numbers otherwise
    for (const char* c = p_; c != end_; ++c)
      if (*c == '\0' || static_cast<unsigned char>(*c) >= 0x80) return false;  // BOM, UTF-8, NUL
    return space() && value(out) && space() && p_ == end_;
  }

 private:
  // Blanks and comments between tokens.
  bool space() {
    while (p_ != end_) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++p_;
      } else if (c == '/') {
        if (end_ - p_ < 2) return false;
        if (p_[1] == '/') {
          p_ += 2;
          while (p_ != end_ && *p_ != '\n' && *p_ != '\r') ++p_;
          if (p_ != end_) ++p_;
        } else if (p_[1] == '*') {
          p_ += 2;
          while (true) {
            if (end_ - p_ < 2) return false;
            if (p_[0] == '*' && p_[1] == '/') break;
            ++p_;
          }
          p_ += 2;
        } else {
          return false;
        }
      } else {
        break;
      }
    }
    return true;
  }

  bool literal(const char* word, size_t n) {
    if (size_t(end_ - p_) < n || std::string_view(p_, n) != std::string_view(word, n)) return false;
    p_ += n;
    return true;
  }

  bool string(std::string& out) {
    ++p_;  // the opening quote
    const char* run = p_;
    while (true) {
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        ++p_;
        continue;
      }
      out.append(run, p_);
      if (end_ - p_ < 2) return false;
      switch (p_[1]) {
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
        default:
          return false;  // \u escapes and errors
      }
      p_ += 2;
      run = p_;
    }
    out.append(run, p_);
    ++p_;
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(json& out) {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0')
      ++p_;
    else
      while (p_ != end_ && digit(*p_)) ++p_;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ != end_ && digit(*p_)) ++p_;
    }
    char buf[64];
    const size_t n = size_t(p_ - start);
    if (n >= sizeof buf) return false;
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    // As the full parser converts: whole numbers as unsigned (or signed, with a minus) when they
    // fit, everything else as a double, which must be finite.
    char* stop = nullptr;
    errno = 0;
    if (whole && *start != '-') {
      const unsigned long long x = std::strtoull(buf, &stop, 10);
      if (errno == 0 && json::number_unsigned_t(x) == x) return out = json::number_unsigned_t(x), true;
    } else if (whole) {
      const long long x = std::strtoll(buf, &stop, 10);
      if (errno == 0 && json::number_integer_t(x) == x) return out = json::number_integer_t(x), true;
    }
    const double d = std::strtod(buf, &stop);
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
  }

  bool value(json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': {
        ++p_;
        out = json::object();
        json::object_t& obj = *out.get_ptr<json::object_t*>();
        if (!space()) return false;
        if (p_ != end_ && *p_ == '}') return ++p_, true;
        while (true) {
          if (p_ == end_ || *p_ != '"') return false;
          const size_t key_at = size_t(p_ - begin_);
          std::string key;
          if (!string(key) || !space() || p_ == end_ || *p_ != ':') return false;
          ++p_;
          auto [it, added] = obj.try_emplace(std::move(key));
          if (!added) duplicates_.push_back({it->first, key_at});
          if (!space() || !value(it->second) || !space() || p_ == end_) return false;
          if (*p_ == '}') return ++p_, true;
          if (*p_ != ',') return false;
          ++p_;
          if (!space()) return false;
        }
      }
      case '[': {
        ++p_;
        out = json::array();
        json::array_t& arr = *out.get_ptr<json::array_t*>();
        if (!space()) return false;
        if (p_ != end_ && *p_ == ']') return ++p_, true;
        while (true) {
          arr.emplace_back();
          if (!value(arr.back()) || !space() || p_ == end_) return false;
          if (*p_ == ']') return ++p_, true;
          if (*p_ != ',') return false;
          ++p_;
          if (!space()) return false;
        }
      }
      case '"': {
        std::string v;
        if (!string(v)) return false;
        out = std::move(v);
        return true;
      }
      case 't':
        return literal("true", 4) && (out = true, true);
      case 'f':
        return literal("false", 5) && (out = false, true);
      case 'n':
        return literal("null", 4) && (out = nullptr, true);
      default:
        return number(out);
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::vector<DuplicateKey>& duplicates_;
};

// Skips blanks and comments from `i`.
size_t skip_space(std::string_view text, size_t i) {
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else {
      break;
    }
  }
  return i;
}

// The offsets of the object keys of a well-formed text, in order: in JSON, the strings followed
// by a colon. The document parser gives keys without their place; their ordinals map to these.
std::vector<size_t> key_offsets(std::string_view text) {
  std::vector<size_t> out;
  for (size_t i = skip_space(text, 0); i < text.size(); i = skip_space(text, i)) {
    if (text[i] != '"') {
      ++i;
      continue;
    }
    const size_t start = i++;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    i = skip_space(text, i + 1);
    if (i < text.size() && text[i] == ':') out.push_back(start);
  }
  return out;
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 3,
// column 5: "; the place is reported separately.
std::string plain_parse_message(const std::string& what) {
  const size_t col = what.find("column ");
  if (col != std::string::npos) {
    const size_t colon = what.find(": ", col);
    if (colon != std::string::npos) return what.substr(colon + 2);
  }
  const size_t bracket = what.find("] ");
  return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

ParsedText parse_json_text(std::string_view text, int max_depth) {
  ParsedText out;
  size_t deep_at = 0;
  if (too_deep(text, max_depth, deep_at)) {
    line_column(text, deep_at, out.line, out.column);
    out.message = "nested deeper than " + std::to_string(max_depth) + " levels";
    return out;
  }
  if (FastParser(text, out.duplicate_keys).parse(out.value)) {
    out.ok = true;
    return out;
  }
  out.value = json();
  out.duplicate_keys.clear();
  DocumentBuilder builder(out.value, out.duplicate_keys);
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/true);
  if (parsed && !builder.failed) {
    out.ok = true;
    if (!out.duplicate_keys.empty()) {
      const std::vector<size_t> keys = key_offsets(text);
      for (DuplicateKey& d : out.duplicate_keys) d.offset = d.offset < keys.size() ? keys[d.offset] : 0;
    }
    return out;
  }
  // `position` counts the characters read, the offending one included.
  line_column(text, builder.error_position > 0 ? builder.error_position - 1 : 0, out.line, out.column);
  out.message = builder.error_message.empty() ? "malformed JSON" : plain_parse_message(builder.error_message);
  out.value = json();
  return out;
}

bool normalize_game_path(std::string_view path, std::string& out, std::string& why) {
  if (path.empty()) return why = "empty path", false;
  if (path.front() == '/') return why = "absolute paths are not allowed (write it relative to the file)", false;
  for (char c : path) {
    if (c == '\\') return why = "use / rather than \\ in paths", false;
    if (static_cast<unsigned char>(c) < 0x20) return why = "control character in path", false;
  }
  if (path.size() >= 2 && path[1] == ':') return why = "drive letters are not allowed", false;
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (part == "..") {
      if (parts.empty()) return why = "the path leads outside the game folder", false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  if (parts.empty()) return why = "the path names no file", false;
  out.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out.append(parts[i]);
  }
  return true;
}

std::string parent_dir(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string join_path(const std::string& dir, const std::string& rel) {
  if (dir.empty()) return rel;
  if (rel.empty()) return dir;
  return dir.back() == '/' ? dir + rel : dir + "/" + rel;
}

std::string file_stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string name_list(const std::vector<std::string>& names, size_t limit) {
  if (names.empty()) return "(none)";
  std::string out;
  const size_t n = std::min(names.size(), limit);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  if (names.size() > n) out += ", ... (" + std::to_string(names.size() - n) + " more)";
  return out;
}

namespace {
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}
}  // namespace

std::string suggestion(std::string_view got, const std::vector<std::string>& valid) {
  if (got.size() > 64) return {};
  const std::string* best = nullptr;
  size_t best_d = 3;
  for (const auto& v : valid) {
    if (v.size() > 64) continue;
    const size_t d = edit_distance(got, v);
    if (d < best_d) best_d = d, best = &v;
  }
  return best && best_d <= std::max<size_t>(1, got.size() / 3) ? " (did you mean \"" + *best + "\"?)" : std::string();
}

}  // namespace lk::loader_detail
