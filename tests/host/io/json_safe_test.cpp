/*
 * Checks the JSON helpers for input that may be malformed: a parser with depth and size limits,
 * typed getters with fallbacks, lookup by slash-separated path, and string quoting. Most tests
 * parse a text with parse_json_limited and then query the resulting value. Failures come back in
 * the result as an error text with a null value, so callers test ok() before relying on the
 * content.
 */
#include "host/io/json_safe.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

using nlohmann::json;

TEST(JsonSafe, DepthIsCheckedBeforeParsing) {
  // Deep enough that the recursive parser would overflow the stack if it ever saw it.
  std::string deep(2'000'000, '[');
  // The size limit of 4 MiB lies above the 2,000,000 bytes, so the rejection has to come from the
  // depth check.
  JsonParseResult r = parse_json_limited(deep, 32, 4u << 20);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("deeper"), std::string::npos) << r.error;
  EXPECT_TRUE(r.value.is_null());

  auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
  // The limit is inclusive: 32 open brackets pass at 32, and 33 do not.
  EXPECT_TRUE(parse_json_limited(nested(32), 32).ok());
  EXPECT_FALSE(parse_json_limited(nested(33), 32).ok());
  std::string objects;
  // Objects count towards the depth just as arrays do; five levels pass at 5 and fail at 4.
  for (int i = 0; i < 5; ++i) objects += "{\"a\":";
  objects += "1}}}}}";
  EXPECT_TRUE(parse_json_limited(objects, 5).ok());
  EXPECT_FALSE(parse_json_limited(objects, 4).ok());
}

TEST(JsonSafe, BracketsInsideStringsDoNotCount) {
  // The string holds 103 brackets, but the real nesting is one object and one array, exactly the
  // limit of 2.
  std::string text = "{\"t\": \"" + std::string(100, '[') + "\\\"[[[\", \"u\": [1]}";
  JsonParseResult r = parse_json_limited(text, 2);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(get_string(r.value, "t"), std::string(100, '[') + "\"[[[");
  // An escaped quote must not end the string early and hide brackets after it.
  EXPECT_FALSE(parse_json_limited("[\"\\\"\", [[[]]]]", 3).ok());
}

TEST(JsonSafe, InvalidAndOversizedInputGiveErrors) {
  // Among these are a number too large for a double, a lone surrogate, a second value after the
  // first, and a byte that is not valid UTF-8.
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1e999999", "\"\\ud800\"", "[1] [2]", "\xff"}) {
    JsonParseResult r = parse_json_limited(bad);
    EXPECT_FALSE(r.ok()) << bad;
    EXPECT_TRUE(r.value.is_null()) << bad;
  }
  // 101 spaces and a digit make 102 bytes, over the cap of 100. The next line has exactly 100 and
  // passes.
  EXPECT_FALSE(parse_json_limited(std::string(101, ' ') + "1", 32, 100).ok());
  EXPECT_TRUE(parse_json_limited(std::string(99, ' ') + "1", 32, 100).ok());
}

TEST(JsonSafe, TypedGettersFallBackOnWrongTypes) {
  JsonParseResult r = parse_json_limited(R"({"s":"x","i":7,"neg":-3,"f":2.0,"frac":2.5,"big":18446744073709551615,
      "huge":1e300,"b":true,"a":[1,2],"o":{"k":"v"},"n":null})");
  ASSERT_TRUE(r.ok()) << r.error;
  const json& v = r.value;
  EXPECT_EQ(get_string(v, "s", "d"), "x");
  EXPECT_EQ(get_string(v, "i", "d"), "d");
  EXPECT_EQ(get_string(v, "missing", "d"), "d");
  EXPECT_EQ(get_int(v, "i", -1), 7);
  EXPECT_EQ(get_int(v, "neg", -1), -3);
  // A float with no fraction converts, 2.5 does not. The value of "big" is 2^64-1, beyond a signed
  // 64-bit integer, so it yields the fallback instead of wrapping.
  EXPECT_EQ(get_int(v, "f", -1), 2);
  EXPECT_EQ(get_int(v, "frac", -1), -1);
  EXPECT_EQ(get_int(v, "big", -1), -1);
  EXPECT_EQ(get_int(v, "huge", -1), -1);
  EXPECT_EQ(get_int(v, "s", -1), -1);
  EXPECT_TRUE(get_bool(v, "b", false));
  EXPECT_TRUE(get_bool(v, "i", true));
  EXPECT_EQ(get_array(v, "a").size(), 2u);
  // A wrong type gives an empty array, not null, so a caller can loop over the result without
  // checking.
  EXPECT_TRUE(get_array(v, "o").is_array());
  EXPECT_TRUE(get_array(v, "o").empty());
  EXPECT_EQ(get_string(get_object(v, "o"), "k"), "v");
  EXPECT_TRUE(get_object(v, "a").empty());
  // Getters on a non-object are safe.
  EXPECT_EQ(get_string(v["a"], "k", "d"), "d");
  EXPECT_EQ(get_int(json(), "k", 5), 5);
}

TEST(JsonSafe, MemberAtPath) {
  JsonParseResult r = parse_json_limited(R"({"feed":{"entry":[{"title":"A"},{"title":"B"}]},"x":1})");
  ASSERT_TRUE(r.ok());
  // Numeric segments index arrays from zero, so entry/1 is the second entry.
  const json* t = member_at_path(r.value, "feed/entry/1/title");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, "B");
  EXPECT_EQ(member_at_path(r.value, ""), &r.value);
  // Covers indexes past the end, negative or not numeric, stray slashes, stepping into a number,
  // and an index too large for 64 bits.
  for (const char* missing : {"feed/entry/2/title", "feed/entry/-1", "feed/entry/x", "feed/entry/", "feed//entry",
                              "x/y", "feed/entry/99999999999999999999", "nope"})
    EXPECT_EQ(member_at_path(r.value, missing), nullptr) << missing;
}

// The hand-written quoting must give the library's bytes: files written either way read the same.
TEST(JsonSafe, QuotedMatchesTheLibrarysOutput) {
  const std::string all_controls = [] {
    std::string s;
    for (int c = 0; c < 0x20; ++c) s += char(c);
    return s;
  }();
  // The last text is given its length of 10, because otherwise it would end at the embedded zero
  // byte.
  for (const std::string& text : {std::string(), std::string("de"), std::string("say \"hi\" \\ there"), all_controls,
                                  std::string("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91"), std::string("\x7f/</"),
                                  std::string("nul\0inside", 10)})
    EXPECT_EQ(json_quoted(text), json(text).dump()) << text;
}

}  // namespace
}  // namespace lk
