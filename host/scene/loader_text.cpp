// JSON text, paths and message helpers of the scene loader.
#include <algorithm>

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

// Finds the first bracket that nests deeper than `max_depth`, outside strings. Checked before
// parsing so that a hostile file cannot exhaust the parser's stack.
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
    if (c == '"')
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
  DocumentBuilder(json& root, std::vector<std::string>& duplicates) : root_(root), duplicates_(duplicates) {}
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
    if (!added) duplicates_.push_back(k);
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
  std::vector<std::string>& duplicates_;
  std::vector<json*> open_;  // the open objects and arrays
  json* member_ = nullptr;   // the value of the object key just read
};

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
  DocumentBuilder builder(out.value, out.duplicate_keys);
  const bool parsed = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/true);
  if (parsed && !builder.failed) {
    out.ok = true;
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
