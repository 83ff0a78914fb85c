/*
 * Checks that encode_record and decode_record agree with each other and with the CBOR encoder of
 * nlohmann::ordered_json. Valid records go through a round trip and a byte-for-byte comparison.
 * Broken ones are built either from JSON values or from raw bytes, for shapes the library encoder
 * does not produce, and each must give a specific CborError. The last test lowers CborLimits or
 * feeds very long nested input to show that decoding stops early.
 */
#include "host/io/cbor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lk {
namespace {

using nlohmann::ordered_json;

// Holds each kind of value a field can take here, with awkward contents: both int64 extremes, a
// negative number beyond 32 bits, a two-byte UTF-8 character, an empty text inside an array, and
// an empty array, which carries no element type.
Record sample_record() {
  Record r;
  r.type = "SaveData";
  std::vector<bool> flags(105, false);
  flags[7] = true;
  flags[104] = true;
  r.set("hit_arr", flags);
  r.set("inv_arr", std::vector<int64_t>{0, 0, 0, 0, 7, -2, INT64_MAX, INT64_MIN});
  r.set("resume", true);
  r.set("count", int64_t(-12345678901));
  r.set("name", std::string("caf\xc3\xa9"));
  r.set("names", std::vector<std::string>{"a", "", "b"});
  r.set("empty", std::vector<int64_t>{});
  return r;
}

// Uses the library encoder rather than encode_record, so tests can produce documents that are
// valid CBOR but not valid records.
std::string cbor(const ordered_json& j) {
  std::vector<uint8_t> b = ordered_json::to_cbor(j);
  return std::string(b.begin(), b.end());
}

// Takes ints because values above 127 would be narrowing errors in a braced list of signed chars.
// Appending one char at a time also keeps zero bytes, which a C string would cut off.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

TEST(Cbor, RoundTripKeepsTypesValuesAndOrder) {
  Record in = sample_record();
  std::string encoded = encode_record(in);
  CborDecodeResult out = decode_record(encoded);
  ASSERT_TRUE(out.ok()) << cbor_error_name(out.error) << ": " << out.message;
  EXPECT_EQ(out.record, in);
  ASSERT_EQ(out.record.fields.size(), in.fields.size());
  // Names are compared by index, so a decoder that returned the fields in another order would fail
  // here.
  for (size_t i = 0; i < in.fields.size(); ++i) EXPECT_EQ(out.record.fields[i].name, in.fields[i].name);
  EXPECT_EQ(out.record.get_bools("hit_arr")->at(7), true);
  EXPECT_EQ(out.record.get_ints("inv_arr")->at(6), INT64_MAX);
  EXPECT_EQ(out.record.get_int("count"), -12345678901);
  EXPECT_EQ(out.record.get_bool("resume"), true);
  // An empty array reads as any array type; a wrong type or a missing field reads as nothing.
  EXPECT_EQ(out.record.get_bools("empty"), std::vector<bool>{});
  EXPECT_EQ(out.record.get_texts("empty"), std::vector<std::string>{});
  EXPECT_FALSE(out.record.get_bools("inv_arr"));
  EXPECT_FALSE(out.record.get_int("resume"));
  EXPECT_FALSE(out.record.get_bool("missing"));
}

TEST(Cbor, EncodingIsSelfDescribing) {
  Record r;
  r.type = "SaveData";
  r.set("resume", false);
  r.set("inv_arr", std::vector<int64_t>{0, 0, 0, 0});
  // The arguments ask for strict parsing, so leftover bytes count as an error, and for no
  // exceptions, so failure appears as a discarded value that the next line can check.
  ordered_json j = ordered_json::from_cbor(encode_record(r), true, false);
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j.dump(), R"({"type":"SaveData","fields":{"resume":false,"inv_arr":[0,0,0,0]}})");
}

// The encoder writes CBOR itself; its bytes must stay those of the document encoder the saves
// were first written with (every head in its shortest form, at each size boundary).
TEST(Cbor, EncodingMatchesTheDocumentEncoderByteForByte) {
  // Builds the same document through the library. ordered_json keeps insertion order, so "type"
  // must be assigned before "fields", and assigning a repeated name overwrites the value while
  // keeping its first place.
  auto document = [](const Record& r) {
    ordered_json fields = ordered_json::object();
    for (const auto& f : r.fields) std::visit([&](const auto& v) { fields[f.name] = v; }, f.value);
    ordered_json doc = ordered_json::object();
    doc["type"] = r.type;
    doc["fields"] = std::move(fields);
    return cbor(doc);
  };
  std::vector<Record> cases{sample_record(), Record{}};
  // Lengths up to 23 fit in the first byte of a CBOR head; 24, 256 and 65536 are the first to need
  // one, two and four further bytes. Each pair tests both sides of a boundary, for names, texts
  // and arrays alike.
  for (size_t n : {0, 23, 24, 255, 256, 65535, 65536}) {
    Record r;
    r.type = std::string(n, 't');
    r.set(std::string(n, 'k'), std::string(n, 'v'));
    r.set("bools", std::vector<bool>(n, true));
    // The remainder keeps the text arrays short: 65536 gives 136 entries. The bool array above
    // still covers the large array sizes.
    r.set("texts", std::vector<std::string>(n % 300, "x"));
    cases.push_back(r);
  }
  Record ints;
  int64_t i = 0;
  // CBOR stores a negative number v as -1 - v, so its boundaries shift by one: -24 is stored as 23
  // and fits the first byte, while -25 is stored as 24 and needs another. The same holds at -256
  // and -257.
  for (int64_t v : {int64_t(0),      int64_t(23),     int64_t(24),           int64_t(255),          int64_t(256),
                    int64_t(65535),  int64_t(65536),  int64_t(0xFFFFFFFF),   int64_t(0x100000000),  INT64_MAX,
                    int64_t(-1),     int64_t(-24),    int64_t(-25),          int64_t(-256),         int64_t(-257),
                    int64_t(-65536), int64_t(-65537), int64_t(-0x100000000), int64_t(-0x100000001), INT64_MIN})
    ints.set("i" + std::to_string(i++), v);
  cases.push_back(ints);
  Record many;  // more than 23 fields, and names given twice (first place, last value)
  for (int k = 0; k < 30; ++k) many.set("f" + std::to_string(k), k % 2 == 0);
  // Pushing directly bypasses set, which would replace the existing entry, so the record really
  // holds "f3" three times. The encoding must contain it once, in fourth place, with the text
  // "last".
  many.fields.push_back({"f3", int64_t(7)});
  many.fields.push_back({"f3", std::string("last")});
  cases.push_back(many);
  // The type is cut to 30 characters because some cases have one of 65536, which would flood a
  // failure message.
  for (const Record& r : cases) EXPECT_EQ(encode_record(r), document(r)) << "record type " << r.type.substr(0, 30);
}

TEST(Cbor, SetReplacesInPlace) {
  Record r;
  r.set("a", int64_t(1));
  r.set("b", int64_t(2));
  // The new value has a different type, so replacement must change the stored type as well and
  // still keep "a" ahead of "b".
  r.set("a", true);
  ASSERT_EQ(r.fields.size(), 2u);
  EXPECT_EQ(r.fields[0].name, "a");
  EXPECT_EQ(r.get_bool("a"), true);
}

TEST(Cbor, CorruptInputsAreRejectedWithTheRightError) {
  const std::string good = encode_record(sample_record());
  struct Case {
    const char* what;
    std::string input;
    CborError error;
  };
  std::string flipped_type = good;
  flipped_type[0] = char(0x9f);  // map header becomes an indefinite array
  // Rows separate broken encoding (Malformed) from well-formed CBOR of the wrong shape (NotARecord
  // and the later codes). In the last row, 1 << 63 is one more than INT64_MAX: valid as an
  // unsigned CBOR integer, but not storable in a field.
  std::vector<Case> cases = {
      {"empty", "", CborError::Malformed},
      {"truncated", good.substr(0, good.size() - 3), CborError::Malformed},
      {"trailing byte", good + std::string(1, '\0'), CborError::Malformed},
      {"reserved byte", bytes({0xa1, 0x64, 't', 'y', 'p', 'e', 0x1c}), CborError::Malformed},
      {"tag", cbor(ordered_json{{"type", "T"}, {"fields", ordered_json::object()}}).insert(0, bytes({0xc1})),
       CborError::Malformed},
      {"top-level scalar", bytes({0x01}), CborError::NotARecord},
      {"top-level array", bytes({0x80}), CborError::NotARecord},
      {"header flipped", flipped_type, CborError::NotARecord},
      {"no type", cbor({{"fields", ordered_json::object()}}), CborError::NotARecord},
      {"no fields", cbor({{"type", "T"}}), CborError::NotARecord},
      {"type not text", cbor({{"type", 1}, {"fields", ordered_json::object()}}), CborError::NotARecord},
      {"fields not a map", cbor({{"type", "T"}, {"fields", ordered_json::array({1})}}), CborError::NotARecord},
      {"unknown key", cbor({{"type", "T"}, {"fields", ordered_json::object()}, {"x", 1}}), CborError::UnknownKey},
      // {"type":"T","type":"T","fields":{}} spelled out: the encoder cannot repeat a key.
      {"repeated key", bytes({0xa3, 0x64, 't', 'y',  'p', 'e', 0x61, 'T', 0x64, 't', 'y', 'p',
                              'e',  0x61, 'T', 0x66, 'f', 'i', 'e',  'l', 'd',  's', 0xa0}),
       CborError::DuplicateKey},
      {"repeated field", bytes({0xa2, 0x64, 't', 'y', 'p',  'e',  0x61, 'T',  0x66, 'f', 'i',
                                'e',  'l',  'd', 's', 0xa2, 0x61, 'a',  0x01, 0x61, 'a', 0x02}),
       CborError::DuplicateKey},
      {"null value", cbor({{"type", "T"}, {"fields", {{"a", nullptr}}}}), CborError::UnsupportedValue},
      {"float value", cbor({{"type", "T"}, {"fields", {{"a", 1.5}}}}), CborError::UnsupportedValue},
      {"byte string", cbor({{"type", "T"}, {"fields", {{"a", ordered_json::binary({1, 2})}}}}),
       CborError::UnsupportedValue},
      {"map value", cbor({{"type", "T"}, {"fields", {{"a", {{"b", 1}}}}}}), CborError::UnsupportedValue},
      {"nested array", cbor({{"type", "T"}, {"fields", {{"a", {{1, 2}}}}}}), CborError::UnsupportedValue},
      {"mixed array", cbor({{"type", "T"}, {"fields", {{"a", {1, true}}}}}), CborError::MixedArray},
      {"float in array", cbor({{"type", "T"}, {"fields", {{"a", {1, 2.5}}}}}), CborError::UnsupportedValue},
      {"unsigned above int64", cbor({{"type", "T"}, {"fields", {{"a", uint64_t(1) << 63}}}}), CborError::IntegerRange},
  };
  for (const auto& c : cases) {
    CborDecodeResult r = decode_record(c.input);
    EXPECT_EQ(r.error, c.error) << c.what << ": got " << cbor_error_name(r.error) << " (" << r.message << ")";
    EXPECT_FALSE(r.message.empty()) << c.what;
    // A failed decode must not hand back the part it had read, even when the fault comes after a
    // valid type.
    EXPECT_TRUE(r.record.fields.empty() && r.record.type.empty()) << c.what;
  }
}

TEST(Cbor, LimitsStopHostileSizesBeforeAllocation) {
  // {"type":"T","fields":{"a": array of 2^62 declared entries}} followed by nothing: the
  // declared length alone must be refused (a document parser would try to reserve it).
  std::string huge_array = bytes({0xa2, 0x64, 't',  'y', 'p',  'e',  0x61, 'T', 0x66, 'f', 'i', 'e', 'l', 'd',
                                  's',  0xa1, 0x61, 'a', 0x9b, 0x40, 0,    0,   0,    0,   0,   0,   0});
  EXPECT_EQ(decode_record(huge_array).error, CborError::ArrayTooLong);

  CborLimits small;
  // The limit is inclusive: 10 entries pass and 11 are refused.
  small.max_array = 10;
  auto with_array = [](size_t n) { return cbor({{"type", "T"}, {"fields", {{"a", std::vector<int>(n, 1)}}}}); };
  EXPECT_TRUE(decode_record(with_array(10), small).ok());
  EXPECT_EQ(decode_record(with_array(11), small).error, CborError::ArrayTooLong);
  // Indefinite-length arrays declare nothing; their entries are counted as they arrive.
  std::string indefinite =
      bytes({0xa2, 0x64, 't', 'y', 'p', 'e', 0x61, 'T', 0x66, 'f', 'i', 'e', 'l', 'd', 's', 0xa1, 0x61, 'a', 0x9f});
  // Eleven one-byte integers followed by the break byte 0xff make a well-formed array, so only the
  // count can cause the refusal.
  indefinite += std::string(11, '\x01') + "\xff";
  EXPECT_EQ(decode_record(indefinite, small).error, CborError::ArrayTooLong);

  CborLimits shallow;
  // The outer map and the "fields" map use up both levels. An array value would be the third,
  // while a plain integer adds none and still decodes.
  shallow.max_depth = 2;
  EXPECT_EQ(decode_record(with_array(1), shallow).error, CborError::TooDeep);
  EXPECT_TRUE(decode_record(cbor({{"type", "T"}, {"fields", {{"a", 1}}}}), shallow).ok());

  // A long run of nested array headers must stop at the depth limit, not recurse to the end.
  std::string deep =
      bytes({0xa2, 0x64, 't', 'y', 'p', 'e', 0x61, 'T', 0x66, 'f', 'i', 'e', 'l', 'd', 's', 0xa1, 0x61, 'a'}) +
      std::string(500000, char(0x81));
  // Returning at all is the main point, since a call per header would nest 500,000 deep. No
  // particular error is required.
  CborDecodeResult d = decode_record(deep);
  EXPECT_FALSE(d.ok());

  // Chunks of an indefinite-length string that open further indefinite strings: the parser
  // would recurse once per byte. Refused before it reads them; a proper chunked string still
  // decodes.
  const std::string head = bytes({0xa2, 0x64, 't', 'y', 'p', 'e'});
  const std::string fields = bytes({0x66, 'f', 'i', 'e', 'l', 'd', 's', 0xa0});
  // 0x7f opens a chunked text, "T" and "yp" are its chunks, and 0xff closes it, so the decoder has
  // to join them into "Typ".
  const std::string chunked_type = bytes({0x7f, 0x61, 'T', 0x62, 'y', 'p', 0xff});
  CborDecodeResult chunked = decode_record(head + chunked_type + fields);
  ASSERT_TRUE(chunked.ok()) << chunked.message;
  EXPECT_EQ(chunked.record.type, "Typ");
  // The inputs cover a short, properly closed nesting, long runs in the type value and at the top
  // level, and byte strings (0x5f) as a field value. The top-level run must give Malformed rather
  // than NotARecord, so nesting is detected before the record's shape is judged.
  for (const std::string& nested :
       {head + bytes({0x7f, 0x7f, 0x61, 'T', 0xff, 0xff}) + fields, head + std::string(900000, char(0x7f)),
        bytes({0x7f}) + std::string(900000, char(0x7f)),
        head + bytes({0x61, 'T', 0x66, 'f', 'i', 'e', 'l', 'd', 's', 0xa1, 0x61, 'a', 0x5f}) +
            std::string(900000, char(0x5f))}) {
    CborDecodeResult r = decode_record(nested);
    EXPECT_EQ(r.error, CborError::Malformed) << r.message;
    EXPECT_NE(r.message.find("indefinite-length string inside another"), std::string::npos) << r.message;
  }

  CborLimits tiny;
  // The sample record encodes to far more than 16 bytes and decodes under the default limits, so
  // only this size limit can refuse it.
  tiny.max_bytes = 16;
  EXPECT_EQ(decode_record(encode_record(sample_record()), tiny).error, CborError::TooLarge);
}

}  // namespace
}  // namespace lk
