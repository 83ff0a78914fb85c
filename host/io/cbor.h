// A small self-describing record: a type name and ordered named fields whose values are
// booleans, 64-bit integers, texts, or arrays of those. Encoded as CBOR:
//   { "type": <text>, "fields": { <name>: <value>, ... } }   (fields in record order)
// Decoding is bounded (size, depth, array length) and reports what was wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lk {

using RecordValue =
    std::variant<bool, int64_t, std::string, std::vector<bool>, std::vector<int64_t>, std::vector<std::string>>;

struct RecordField {
  std::string name;
  RecordValue value;
};

struct Record {
  std::string type;
  std::vector<RecordField> fields;

  // Appends or replaces the field `name` (keeps its place when replacing).
  void set(std::string_view name, RecordValue value);
  const RecordValue* find(std::string_view name) const;
  // Typed reads: nullopt when the field is missing or of another type. An empty array reads as
  // an empty array of any element type (the encoding cannot tell them apart).
  std::optional<bool> get_bool(std::string_view name) const;
  std::optional<int64_t> get_int(std::string_view name) const;
  std::optional<std::string> get_text(std::string_view name) const;
  std::optional<std::vector<bool>> get_bools(std::string_view name) const;
  std::optional<std::vector<int64_t>> get_ints(std::string_view name) const;
  std::optional<std::vector<std::string>> get_texts(std::string_view name) const;

  bool operator==(const Record& other) const;
};

struct CborLimits {
  size_t max_bytes = 1u << 20;
  size_t max_array = 100000;
  int max_depth = 4;  // the record needs 3: record map, fields map, an array value
};

enum class CborError {
  None,
  TooLarge,          // input longer than max_bytes
  Malformed,         // not well-formed CBOR (tags included), truncated, or bytes after the record
  TooDeep,           // nesting beyond max_depth
  ArrayTooLong,      // an array or map (declared or actual), or the field list, longer than max_array
  NotARecord,        // top level is not the record map, or "type"/"fields" missing or of the wrong kind
  UnknownKey,        // a key other than "type"/"fields" at the top level
  DuplicateKey,      // a key repeated in the record map or a field name repeated
  UnsupportedValue,  // null, float, byte string, a map as a field value, or a nested array
  MixedArray,        // array elements of different types
  IntegerRange,      // an unsigned integer above INT64_MAX
};
const char* cbor_error_name(CborError e);

struct CborDecodeResult {
  Record record;
  CborError error = CborError::None;
  std::string message;  // where and what, for the log
  bool ok() const { return error == CborError::None; }
};

std::string encode_record(const Record& record);
CborDecodeResult decode_record(std::string_view bytes, const CborLimits& limits = {});

}  // namespace lk
