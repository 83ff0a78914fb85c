/*
 * Turns records into CBOR bytes and back, and implements field access on the record. Encoding
 * writes heads and values straight into one string. Decoding runs in an order that must be kept:
 * the size limit, a walk without recursion over the raw bytes, then nlohmann's SAX parser, whose
 * events fill the result in place. The first error stops the work, and a failed decode hands back
 * an empty record. The encoding drops the element type of an empty array, so typed reads and
 * comparison treat all empty arrays alike.
 */
#include "host/io/cbor.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

namespace lk {

const char* cbor_error_name(CborError e) {
  switch (e) {
    case CborError::None:
      return "none";
    case CborError::TooLarge:
      return "too large";
    case CborError::Malformed:
      return "malformed";
    case CborError::TooDeep:
      return "too deep";
    case CborError::ArrayTooLong:
      return "array too long";
    case CborError::NotARecord:
      return "not a record";
    case CborError::UnknownKey:
      return "unknown key";
    case CborError::DuplicateKey:
      return "duplicate key";
    case CborError::UnsupportedValue:
      return "unsupported value";
    case CborError::MixedArray:
      return "mixed array";
    case CborError::IntegerRange:
      return "integer out of range";
  }
  // Reached only by a value outside the enum. With no default label, compilers can warn when a new
  // enumerator has no case.
  return "?";
}

void Record::set(std::string_view name, RecordValue value) {
  for (auto& f : fields)
    if (f.name == name) {
      f.value = std::move(value);
      return;
    }
  fields.push_back({std::string(name), std::move(value)});
}

// The first match wins. Fields pushed directly into the list may repeat a name; encode_record then
// writes the last value while this returns the first. The pointer goes into `fields`, so appending
// a field can invalidate it.
const RecordValue* Record::find(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f.value;
  return nullptr;
}

namespace {

template <typename T>
std::optional<T> get_as(const Record& r, std::string_view name) {
  const RecordValue* v = r.find(name);
  if (!v) return std::nullopt;
  // The stored alternative must match exactly, with no conversion: a stored true read as an
  // integer gives nullopt.
  if (const T* t = std::get_if<T>(v)) return *t;
  return std::nullopt;
}

bool is_empty_array(const RecordValue& v) {
  if (auto* b = std::get_if<std::vector<bool>>(&v)) return b->empty();
  if (auto* i = std::get_if<std::vector<int64_t>>(&v)) return i->empty();
  if (auto* s = std::get_if<std::vector<std::string>>(&v)) return s->empty();
  return false;
}

template <typename T>
std::optional<std::vector<T>> get_array_as(const Record& r, std::string_view name) {
  const RecordValue* v = r.find(name);
  if (!v) return std::nullopt;
  if (const auto* t = std::get_if<std::vector<T>>(v)) return *t;
  // Decoding stores every empty array as vector<bool>, so without this step get_ints on a decoded
  // empty list would give nullopt.
  if (is_empty_array(*v)) return std::vector<T>{};
  return std::nullopt;
}

}  // namespace

std::optional<bool> Record::get_bool(std::string_view n) const { return get_as<bool>(*this, n); }
std::optional<int64_t> Record::get_int(std::string_view n) const { return get_as<int64_t>(*this, n); }
std::optional<std::string> Record::get_text(std::string_view n) const { return get_as<std::string>(*this, n); }
std::optional<std::vector<bool>> Record::get_bools(std::string_view n) const { return get_array_as<bool>(*this, n); }
std::optional<std::vector<int64_t>> Record::get_ints(std::string_view n) const {
  return get_array_as<int64_t>(*this, n);
}
std::optional<std::vector<std::string>> Record::get_texts(std::string_view n) const {
  return get_array_as<std::string>(*this, n);
}

// Order counts: the same fields in a different order compare unequal.
bool Record::operator==(const Record& other) const {
  if (type != other.type || fields.size() != other.fields.size()) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto& a = fields[i];
    const auto& b = other.fields[i];
    if (a.name != b.name) return false;
    if (a.value == b.value) continue;
    // Variants holding different alternatives are unequal, so an empty text list and the empty
    // bool list it decodes to get this second chance.
    if (!(is_empty_array(a.value) && is_empty_array(b.value))) return false;
  }
  return true;
}

namespace {

// Writes CBOR straight into a string, in the shortest form of every head (as nlohmann's
// to_cbor does, so the bytes are the same as they always were).
class CborOut {
 public:
  explicit CborOut(std::string& out) : out_(out) {}
  // The top three bits hold the major type. The low five hold n itself up to 23, or 24 to 27 when
  // n follows in 1, 2, 4 or 8 bytes. A text of 300 bytes (major 3) starts 0x79 0x01 0x2C.
  void head(uint8_t major, uint64_t n) {
    const uint8_t m = uint8_t(major << 5);
    if (n <= 0x17) {
      out_ += char(m | n);
    } else if (n <= 0xFF) {
      out_ += char(m | 0x18);
      be(n, 1);
    } else if (n <= 0xFFFF) {
      out_ += char(m | 0x19);
      be(n, 2);
    } else if (n <= 0xFFFFFFFF) {
      out_ += char(m | 0x1A);
      be(n, 4);
    } else {
      out_ += char(m | 0x1B);
      be(n, 8);
    }
  }
  void value(bool v) { out_ += char(v ? 0xF5 : 0xF4); }
  // A negative v is stored as -1 - v under major type 1, which cannot overflow: -500 is written as
  // 499, and INT64_MIN as INT64_MAX.
  void value(int64_t v) {
    if (v >= 0)
      head(0, uint64_t(v));
    else
      head(1, uint64_t(-1 - v));
  }
  void value(const std::string& v) {
    head(3, v.size());
    out_ += v;
  }
  template <typename T>
  void value(const std::vector<T>& list) {
    head(4, list.size());
    for (const auto& v : list) value(T(v));
  }
  // Chosen over the template for text lists because a non-template overload wins; it avoids the
  // copy of each string that T(v) would make.
  void value(const std::vector<std::string>& list) {
    head(4, list.size());
    for (const auto& v : list) value(v);
  }

 private:
  void be(uint64_t n, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out_ += char((n >> (8 * i)) & 0xFF);
  }
  std::string& out_;
};

}  // namespace

std::string encode_record(const Record& record) {
  // A name given twice keeps its first place and its last value (a map holds each key once).
  const auto& fields = record.fields;
  // True for the earliest field of a name. It scans all earlier fields, so encoding time grows
  // with the square of the field count.
  auto first_of = [&](size_t i) {
    for (size_t k = 0; k < i; ++k)
      if (fields[k].name == fields[i].name) return false;
    return true;
  };
  // The map head states its entry count before the entries, so distinct names are counted first.
  // Using fields.size() would declare too many entries when a name repeats.
  size_t distinct = 0;
  for (size_t i = 0; i < fields.size(); ++i) distinct += first_of(i) ? 1 : 0;
  std::string out;
  out.reserve(64 + record.type.size() + fields.size() * 16);
  CborOut w(out);
  w.head(5, 2);
  w.value(std::string("type"));
  w.value(record.type);
  w.value(std::string("fields"));
  w.head(5, distinct);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!first_of(i)) continue;
    // For fields a=1, b=2, a=3 this writes a=3, then b=2.
    size_t last = i;
    for (size_t k = i + 1; k < fields.size(); ++k)
      if (fields[k].name == fields[i].name) last = k;
    w.value(fields[i].name);
    std::visit([&](const auto& v) { w.value(v); }, fields[last].value);
  }
  return out;
}

namespace {

// nlohmann reads the chunks of an indefinite-length string by recursion, one level for every
// chunk that opens another indefinite string, so a run of such one-byte heads overflows the
// stack before any parse event reaches the checks below. CBOR allows only definite-length
// strings as chunks: this walk over the items (without recursion) finds the first chunk that
// breaks the rule and says where it is. Anything else that is wrong (a reserved head, a tag, a
// cut-off item, a chunk of the other string type, nesting beyond the depth limit) ends the walk
// with no finding: the parser stops at that same place with its own reason.
std::string indefinite_chunk_inside_string(const uint8_t* p, size_t n, int max_depth) {
  constexpr uint64_t kUntilBreak = UINT64_MAX;
  size_t at = 0;
  struct Head {
    uint8_t major = 0, info = 0;
    uint64_t arg = 0;
  };
  // Moves `at` past one head. Info 24 to 27 means 1, 2, 4 or 8 argument bytes follow, and 28 to 30
  // fail. For 31 the argument has no meaning, so callers test info first.
  auto read_head = [&](Head& h) {
    if (at >= n) return false;
    const uint8_t b = p[at++];
    h.major = uint8_t(b >> 5);
    h.info = uint8_t(b & 31);
    h.arg = h.info;
    if (h.info < 24 || h.info == 31) return true;
    if (h.info > 27) return false;
    const size_t len = size_t(1) << (h.info - 24);
    if (n - at < len) return false;
    h.arg = 0;
    for (size_t i = 0; i < len; ++i) h.arg = h.arg << 8 | p[at++];
    return true;
  };
  std::vector<uint64_t> open;  // items still to come in each open array or map
  // An item is complete: it counts against its container, which may complete in turn.
  auto complete = [&] {
    while (!open.empty() && open.back() != kUntilBreak && --open.back() == 0) open.pop_back();
  };
  // Runs until the top-level item is complete; bytes after it are left to the parser. For [1, [2]]
  // the open counts go {2}, {1}, {1, 1}, and the last element empties both.
  do {
    Head h;
    if (!read_head(h)) return {};
    if (h.major == 7 && h.info == 31) {  // a break closes an indefinite array or map
      if (open.empty() || open.back() != kUntilBreak) return {};
      open.pop_back();
      complete();
      // In a do-while this still tests the condition, so a break that closes the outermost
      // container ends the walk.
      continue;
    }
    switch (h.major) {
      case 2:
      case 3:
        if (h.info != 31) {
          // The length comes from the input and may be close to 2^64, so it is compared with the
          // bytes left; at + h.arg could wrap around.
          if (h.arg > n - at) return {};
          at += size_t(h.arg);
          break;
        }
        // Chunks are consumed here without touching `open`, so the whole string counts as one item
        // in its container.
        for (;;) {
          const size_t chunk_at = at;
          Head c;
          if (!read_head(c)) return {};
          if (c.major == 7 && c.info == 31) break;
          if (c.major != h.major) return {};
          if (c.info == 31) return "byte " + std::to_string(chunk_at) + ": an indefinite-length string inside another";
          if (c.arg > n - at) return {};
          at += size_t(c.arg);
        }
        break;
      case 4:
      case 5:
        // The same depth rule as in RecordSax::enter; it also bounds the size of `open`.
        if (int(open.size()) >= max_depth) return {};
        if (h.info == 31) {
          open.push_back(kUntilBreak);
          continue;
        }
        // An empty container is complete at once, while a filled one waits for its contents. The
        // clamp keeps the doubling from overflowing and a count from equalling kUntilBreak.
        if (h.arg > 0) {
          // A map holds two items per entry; a declared length beyond the input only runs out.
          open.push_back(h.arg > (kUntilBreak - 1) / 2 ? kUntilBreak - 1 : h.major == 5 ? 2 * h.arg : h.arg);
          continue;
        }
        break;
      case 6:
        return {};
      // Integers, simple values and floats need no skipping: read_head has already consumed a
      // float's bytes as its argument.
      default:
        break;
    }
    complete();
  } while (!open.empty());
  return {};
}

// Builds the record straight from parse events. The document parser of nlohmann throws (or
// aborts, with exceptions off) on a huge declared array length and recurses without limit, so
// every container is checked here before its contents are read.
class RecordSax {
 public:
  using json = nlohmann::json;
  RecordSax(const CborLimits& limits, CborDecodeResult& out) : limits_(limits), out_(out) {}

  bool null() { return fail(CborError::UnsupportedValue, "null value"); }
  bool boolean(bool v) { return scalar(RecordValue(v), 0); }
  bool number_integer(json::number_integer_t v) { return scalar(RecordValue(int64_t(v)), 1); }
  bool number_unsigned(json::number_unsigned_t v) {
    // Non-negative CBOR integers arrive here and negative ones in number_integer; both become
    // int64 of kind 1, so 5 and -5 can share an array. The test comes before the cast, which would
    // turn 2^63 negative.
    if (v > json::number_unsigned_t(INT64_MAX)) return fail(CborError::IntegerRange, "integer above int64 range");
    return scalar(RecordValue(int64_t(v)), 1);
  }
  bool number_float(json::number_float_t, const json::string_t&) {
    return fail(CborError::UnsupportedValue, "floating-point value");
  }
  bool string(json::string_t& v) { return scalar(RecordValue(std::move(v)), 2); }
  bool binary(json::binary_t&) { return fail(CborError::UnsupportedValue, "byte string"); }

  // Only two maps are accepted: the outermost one and the value of "fields".
  bool start_object(size_t len) {
    if (!enter(len, "map")) return false;
    if (stack_.empty()) {
      stack_.push_back(Ctx::Top);
      return true;
    }
    if (stack_.back() == Ctx::Top && top_key_ == "fields") {
      stack_.push_back(Ctx::Fields);
      return true;
    }
    if (stack_.back() == Ctx::Top) return fail(CborError::NotARecord, "\"type\" is a map");
    return fail(CborError::UnsupportedValue, "map as a value in field \"" + field_ + "\"");
  }

  bool end_object() {
    Ctx ctx = stack_.back();
    stack_.pop_back();
    // A missing key can be known only when the record map closes, since the two keys may come in
    // either order.
    if (ctx == Ctx::Top && (!seen_type_ || !seen_fields_))
      return fail(CborError::NotARecord, seen_type_ ? "no \"fields\"" : "no \"type\"");
    return true;
  }

  bool start_array(size_t len) {
    if (!enter(len, "array")) return false;
    if (stack_.empty()) return fail(CborError::NotARecord, "top level is an array");
    if (stack_.back() == Ctx::Top) return fail(CborError::NotARecord, "\"" + top_key_ + "\" is an array");
    if (stack_.back() == Ctx::Array)
      return fail(CborError::UnsupportedValue, "nested array in field \"" + field_ + "\"");
    // The element type is not known yet, so the field starts as an empty vector<bool>; scalar
    // replaces it at the first element if needed.
    if (!add_field(RecordValue(std::vector<bool>{}))) return false;
    stack_.push_back(Ctx::Array);
    array_kind_ = -1;
    array_count_ = 0;
    return true;
  }

  bool end_array() {
    stack_.pop_back();
    return true;
  }

  bool key(json::string_t& k) {
    // Maps elsewhere are refused, so the innermost container is the record map or the fields map.
    // The remembered key tells the next value event where it belongs.
    if (stack_.back() == Ctx::Top) {
      if (k != "type" && k != "fields") return fail(CborError::UnknownKey, "unknown record key \"" + k + "\"");
      bool& seen = k == "type" ? seen_type_ : seen_fields_;
      if (seen) return fail(CborError::DuplicateKey, "record key \"" + k + "\" repeated");
      seen = true;
      top_key_ = k;
      return true;
    }
    if (!names_.insert(k).second) return fail(CborError::DuplicateKey, "field \"" + k + "\" repeated");
    field_ = k;
    return true;
  }

  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
    return fail(CborError::Malformed, "byte " + std::to_string(position) + ": " + e.what());
  }

 private:
  enum class Ctx { Top, Fields, Array };

  // Keeps the first error only. The false it returns goes back through the callback and makes
  // nlohmann stop parsing.
  bool fail(CborError e, std::string message) {
    if (out_.error == CborError::None) {
      out_.error = e;
      out_.message = std::move(message);
    }
    return false;
  }

  bool enter(size_t declared, const char* what) {
    // The +1 counts the container about to open: with max_depth 4 the fourth level passes and the
    // fifth fails.
    if (int(stack_.size()) + 1 > limits_.max_depth)
      return fail(CborError::TooDeep, "nesting deeper than " + std::to_string(limits_.max_depth));
    // size_t(-1) is nlohmann's mark for an indefinite length. Such containers are bounded later,
    // as add_field and scalar count what arrives.
    if (declared != size_t(-1) && declared > limits_.max_array)
      return fail(CborError::ArrayTooLong, std::string(what) + " of " + std::to_string(declared) + " entries");
    return true;
  }

  bool add_field(RecordValue v) {
    if (out_.record.fields.size() >= limits_.max_array)
      return fail(CborError::ArrayTooLong, "more than " + std::to_string(limits_.max_array) + " fields");
    out_.record.fields.push_back({field_, std::move(v)});
    return true;
  }

  // kind: 0 bool, 1 integer, 2 text.
  bool scalar(RecordValue v, int kind) {
    // The innermost open container decides where the value goes: the record's type, a new field,
    // or the array being filled.
    if (stack_.empty()) return fail(CborError::NotARecord, "top level is not a map");
    switch (stack_.back()) {
      case Ctx::Top:
        if (top_key_ != "type" || kind != 2)
          return fail(CborError::NotARecord, "\"" + top_key_ + "\" has the wrong type");
        out_.record.type = std::get<std::string>(std::move(v));
        return true;
      case Ctx::Fields:
        return add_field(std::move(v));
      case Ctx::Array:
        break;
    }
    // A kind of -1 means no element has arrived yet, so the first one sets the type for the rest.
    if (array_kind_ >= 0 && array_kind_ != kind)
      return fail(CborError::MixedArray, "mixed element types in field \"" + field_ + "\"");
    if (++array_count_ > limits_.max_array)
      return fail(CborError::ArrayTooLong,
                  "field \"" + field_ + "\" has more than " + std::to_string(limits_.max_array) + " entries");
    // The last field is the open array's own: start_array added it, and no other field can be
    // added until the array closes.
    RecordValue& target = out_.record.fields.back().value;
    if (array_kind_ < 0) {
      if (kind == 1)
        target = std::vector<int64_t>{};
      else if (kind == 2)
        target = std::vector<std::string>{};
      array_kind_ = kind;
    }
    if (kind == 0)
      std::get<std::vector<bool>>(target).push_back(std::get<bool>(v));
    else if (kind == 1)
      std::get<std::vector<int64_t>>(target).push_back(std::get<int64_t>(v));
    else
      std::get<std::vector<std::string>>(target).push_back(std::get<std::string>(std::move(v)));
    return true;
  }

  const CborLimits& limits_;
  CborDecodeResult& out_;
  std::vector<Ctx> stack_;
  std::string top_key_;
  std::string field_;
  std::unordered_set<std::string> names_;
  bool seen_type_ = false;
  bool seen_fields_ = false;
  int array_kind_ = -1;
  size_t array_count_ = 0;
};

}  // namespace

// The result is filled by reference during the parse, so the handler must not outlive this call.
CborDecodeResult decode_record(std::string_view bytes, const CborLimits& limits) {
  CborDecodeResult r;
  if (bytes.size() > limits.max_bytes) {
    r.error = CborError::TooLarge;
    r.message = std::to_string(bytes.size()) + " bytes, limit " + std::to_string(limits.max_bytes);
    return r;
  }
  const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
  if (std::string why = indefinite_chunk_inside_string(first, bytes.size(), limits.max_depth); !why.empty()) {
    r.error = CborError::Malformed;
    r.message = std::move(why);
    return r;
  }
  RecordSax sax(limits, r);
  // The last argument asks for strict parsing: bytes after the record are an error.
  bool ok = nlohmann::json::sax_parse(first, first + bytes.size(), &sax, nlohmann::json::input_format_t::cbor, true);
  // Keeps a parse that stopped without a recorded reason from passing as ok.
  if (!ok && r.error == CborError::None) {
    r.error = CborError::Malformed;
    r.message = "parse stopped";
  }
  // Drops fields read before the error, so callers never get a partial record.
  if (!r.ok()) r.record = Record{};
  return r;
}

}  // namespace lk
