// Reading JSON from outside (catalogues, remote files) without exceptions and without letting
// deeply nested input overflow the stack of the recursive parser.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lk {

struct JsonParseResult {
  nlohmann::json value;  // null unless ok
  std::string error;     // empty when ok
  bool ok() const { return error.empty(); }
};

constexpr size_t kDefaultJsonMaxBytes = 4u << 20;

// Parses `text` as one JSON document. Input longer than max_bytes, nested deeper than max_depth
// arrays/objects (counted outside strings, before any document is built), or not valid JSON gives
// an error and a null value. Never throws.
JsonParseResult parse_json_limited(std::string_view text, int max_depth = 32, size_t max_bytes = kDefaultJsonMaxBytes);

// Typed reads with defaults: a missing key, a non-object `obj` or a value of another type gives
// `def`. get_int accepts integers and integral floats within int64 range.
std::string get_string(const nlohmann::json& obj, std::string_view key, std::string_view def = {});
int64_t get_int(const nlohmann::json& obj, std::string_view key, int64_t def = 0);
bool get_bool(const nlohmann::json& obj, std::string_view key, bool def = false);
// The array at `key`, or a shared empty array.
const nlohmann::json& get_array(const nlohmann::json& obj, std::string_view key);
// The object at `key`, or a shared empty object.
const nlohmann::json& get_object(const nlohmann::json& obj, std::string_view key);
// Member at a slash-separated path ("feed/entry/0/title"): object keys by name, array elements
// by decimal index. nullptr when any step is missing, empty ("a//b", "a/") or of the wrong kind.
// An empty path is `root` itself.
const nlohmann::json* member_at_path(const nlohmann::json& root, std::string_view path);

// `text` as a JSON string, quoted and escaped byte for byte as the library's dump() writes it
// (control characters as \b, \f, \n, \r, \t or \u00xx; other bytes as they are). The caller
// passes valid UTF-8: unlike dump(), nothing is checked.
std::string json_quoted(std::string_view text);

}  // namespace lk
