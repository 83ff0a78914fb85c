// Scene file text to a document: every file the games ship and a table of tricky texts give the
// document the library's own parser gives (number kinds included), with the keys written twice,
// and errors keep their messages and places.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/scene/loader_detail.h"

namespace lk::test {
namespace {

using loader_detail::json;
using loader_detail::parse_json_text;

// Equal values of equal kinds (the library's == takes 1 and 1.0 as equal), doubles bit for bit.
::testing::AssertionResult same(const json& a, const json& b, const std::string& at = "") {
  // Kinds are compared first, so 1 against 1.0 fails here even though the values match. Past this
  // point both sides have one kind, which is why the branches below ask only about a.
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " vs " << b.type_name() << " (" << a.dump()
                                         << " vs " << b.dump() << ")";
  if (a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": object sizes differ";
    // The two objects are walked in step, pairing the first member with the first and so on. The
    // size check above is what keeps jt from running past b's end, since the loop tests only it.
    for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
      if (it.key() != jt.key())
        return ::testing::AssertionFailure() << at << ": keys " << it.key() << " vs " << jt.key();
      // The place grows on the way down, so a mismatch deep in a scene is reported as something
      // like .root.children[2].name. The first difference found ends the whole comparison.
      if (auto r = same(*it, *jt, at + "." + it.key()); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_array()) {
    // Sizes must agree before the loop, which indexes b with a's range.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": array sizes differ";
    for (size_t i = 0; i < a.size(); ++i)
      if (auto r = same(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    return ::testing::AssertionSuccess();
  }
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    // Comparing the bytes tells -0.0 from 0.0, which == on doubles would take as equal, and shows
    // a last-bit rounding difference between the two parsers.
    if (std::memcmp(&x, &y, sizeof x) != 0) return ::testing::AssertionFailure() << at << ": " << x << " vs " << y;
    return ::testing::AssertionSuccess();
  }
  // Strings, booleans, null and whole numbers are left here. With the kinds already equal, the
  // library's == is exact for them.
  if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
  return ::testing::AssertionSuccess();
}

TEST(LoaderJsonText, EveryShippedSceneFileReadsAsTheLibraryReadsIt) {
  namespace fs = std::filesystem;
  // Counts the files really compared, so that the test can't pass by finding nothing: missing
  // folders and texts the library refuses are skipped silently below.
  int files = 0;
  for (const char* game : {"games/demo", "games/lantern", "tests/host/loader/fixtures"}) {
    const fs::path dir = fs::path(LATCHKEY_TEST_DIR) / ".." / game;
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".json") continue;
      // Binary mode hands both parsers the bytes as stored, with no line-ending translation on
      // Windows.
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // With exceptions turned off, a text the library refuses comes back as a discarded value,
      // which the next line tests for.
      const json want = json::parse(text.str(), nullptr, false, /*ignore_comments=*/true);
      if (want.is_discarded()) continue;
      const loader_detail::ParsedText got = parse_json_text(text.str(), 64);
      // A refused file ends the test here, while a differing document only records a failure and
      // lets the remaining files be compared.
      ASSERT_TRUE(got.ok) << e.path() << ": " << got.message;
      EXPECT_TRUE(same(got.value, want)) << e.path();
      ++files;
    }
  }
  EXPECT_GE(files, 40);
}

TEST(LoaderJsonText, NumbersStringsCommentsAndKeysWrittenTwice) {
  struct Case {
    const char* text;
    // One entry for each repeat, in text order, so a key written three times in one object is
    // listed twice. In the nested case below, the repeats of "a" start at offsets 23 (inner
    // object), 34 and 49 (outer object), giving three entries.
    std::vector<std::string> twice;
  };
  // The long integers sit on either side of the 64-bit limits: 18446744073709551615 still fits an
  // unsigned integer and the next number up becomes a double, just as -9223372036854775808 fits a
  // signed one and the next number down does not.
  const Case cases[] = {
      {R"({"a": 1, "b": -1, "c": 0, "d": -0, "e": 1.0, "f": -0.0, "g": 1e2, "h": 1E-2, "i": 2.5e+3})", {}},
      {R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])", {}},
      {R"([0.1, 0.30000000000000004, 1e308, 4.9e-324, 123456789012345678901234567890])", {}},
      {R"({"s": "tab\tnew\nline \"q\" \\ \/ \b\f\r", "u": "\u00e9\u20ac", "e": ""})", {}},
      {"// leading\n{/* a */\"a\" /* b */: // c\r [1, /**/ 2]}\n// trailing", {}},
      {R"({"a": 1, "b": {"a": 2, "a": [3]}, "a": {"x": 1}, "a": null})", {"a", "a", "a"}},
      {R"({"x": true, "y": false, "z": null, "w": [], "v": {}, "t": [[[]], {}]})", {}},
      {" \t\r\n\"top\" ", {}},
      {"-12", {}},
      {"{\"caf\xc3\xa9\": \"na\xc3\xafve\"}", {}},  // UTF-8 text
      {"\xef\xbb\xbf{\"bom\": 1}", {}},
      // Read by the library's parser (not ASCII): the second writing is still found in the text.
      {"{\"caf\xc3\xa9\": 1, /* \"caf\xc3\xa9\": */ \"s\": \"\\\"x\\\":\", \"caf\xc3\xa9\": [{\"s\": 1, \"s\": 2}]}",
       {"caf\xc3\xa9", "s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const loader_detail::ParsedText got = parse_json_text(c.text, 64);
    ASSERT_TRUE(got.ok) << got.message;
    EXPECT_TRUE(same(got.value, json::parse(c.text, nullptr, false, true)));
    // Stops the test on a wrong count, because the loop below indexes duplicate_keys by the
    // expected list.
    ASSERT_EQ(got.duplicate_keys.size(), c.twice.size());
    // Each is placed at the opening quote of its second writing, which no other key precedes.
    const std::string text = c.text;
    size_t from = 0;
    for (size_t i = 0; i < c.twice.size(); ++i) {
      const std::string quoted = "\"" + c.twice[i] + "\"";
      EXPECT_EQ(got.duplicate_keys[i].key, c.twice[i]);
      // Compares the text at the offset with the key in its quotes, so an offset pointing at the
      // key's first letter or at its value fails.
      EXPECT_EQ(text.compare(got.duplicate_keys[i].offset, quoted.size(), quoted), 0) << i;
      EXPECT_GT(got.duplicate_keys[i].offset, text.find(quoted)) << i << ": not the first writing";
      EXPECT_GE(got.duplicate_keys[i].offset, from) << i << ": out of order";
      from = got.duplicate_keys[i].offset;
    }
  }
}

TEST(LoaderJsonText, ErrorsKeepTheirPlaceAndMessage) {
  struct Case {
    const char* text;
    // Both count from 1, as the empty text's 1, 1 shows. In {"a": 01} the 0 is a complete number,
    // so the error falls on the 1 at index 7, column 8. The unclosed comment is reported one past
    // the last character: 15 characters, column 16.
    int line, column;
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {"{\"a\": 1,}", 1, 9, "expected string literal"}, {"{\"a\": 01}", 1, 8, "expected '}'"},
      {"{\"a\": 1.}", 1, 9, "invalid number"},          {"{\"a\": 1e400}", 1, 11, "number overflow"},
      {"{\"a\": tru}", 1, 10, "invalid literal"},       {"{\"a\": \"x\ty\"}", 1, 9, "control character"},
      {"{\"a\": \"\\x\"}", 1, 9, "invalid string"},     {"{\"a\": 1} 2", 1, 10, "expected end of input"},
      {"{\"a\": 1 /* open", 1, 16, "missing closing"},  {"", 1, 1, "unexpected end of input"},
      {"{\"a\": [1, 2}", 1, 12, "expected ']'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const loader_detail::ParsedText got = parse_json_text(c.text, 64);
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.message.find(c.message), std::string::npos) << got.message;
    EXPECT_EQ(got.line, c.line);
    EXPECT_EQ(got.column, c.column);
    // A failed parse leaves no half-built document behind.
    EXPECT_TRUE(got.value.is_null());
  }
}

// Texts a byte away from a good one (changed, dropped or doubled): the result agrees with the
// library's parser on whether the text is JSON, and on the document when it is.
TEST(LoaderJsonText, TextsOneByteAwayAgreeWithTheLibrary) {
  const std::string base = R"({"root": {"name": "a", "position": [1.5, -2, 0], "children": [
    {"name": "b", "active": false, "scale": 1e2, "tag": "t\n\"q\"", "x": null, "y": true},
    // a comment
    {"name": "c", /* inline */ "sprite": {"size": [0.25, 10], "color": "#ff0000"}}]}})";
  // Brackets, signs, digits, escapes, white space and the letters of true, false and null, so that
  // a replaced byte often lands on something the grammar cares about.
  const std::string alphabet = "{}[]\",:/*-+.0123456789eEtrufalsn \t\n\\x";
  // A fixed seed with wrapping 32-bit arithmetic gives the same 4000 texts on each run, so a
  // failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int accepted = 0;
  for (int k = 0; k < 4000; ++k) {
    // Each round starts again from base, which keeps the text exactly one edit away from it.
    std::string text = base;
    const size_t at = next() % text.size();
    switch (next() % 3) {
      case 0:
        text[at] = alphabet[next() % alphabet.size()];
        break;
      case 1:
        text.erase(at, 1);
        break;
      default:
        text.insert(at, 1, text[at]);
        break;
    }
    const json want = json::parse(text, nullptr, false, /*ignore_comments=*/true);
    const loader_detail::ParsedText got = parse_json_text(text, 64);
    // Agreement is needed both ways: refusing a good text fails just as accepting a bad one does.
    // The text is printed because it is the only record of the edit.
    ASSERT_EQ(got.ok, !want.is_discarded()) << text;
    if (got.ok) {
      ASSERT_TRUE(same(got.value, want)) << text;
      ++accepted;
    }
  }
  // Makes sure the document comparison ran often enough to mean something. Edits inside names or
  // the comments, for instance, usually leave the text valid.
  EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace lk::test
