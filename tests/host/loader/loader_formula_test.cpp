// Substitution of repeat variables and formulas in scene text.
#include <gtest/gtest.h>

#include "host/scene/loader_detail.h"

namespace lk::test {
namespace {

using loader_detail::Env;
using nlohmann::json;

struct Case {
  const char* text;
  json expected;  // null: an error is expected, whose message contains `error`
  const char* error = "";
};

TEST(LoaderFormula, SubstitutionTable) {
  // Ordered from the outermost repeat to the innermost, and a name may occur twice. The unknown
  // name message lists the entries in this order, duplicates included.
  const Env env = {{"i", json(3)}, {"v", json("key")}, {"n", json(2.5)}, {"i", json(4)}};
  // Without a leading "=" the result is text, so "{i*1.21}" gives "4.84"; with it the result is a
  // number, 4 * 1.21 = 4.84. The remainder keeps the sign of the left side: -4 % 3 is -1.
  const std::vector<Case> cases = {
      {"b{i}", "b4"},  // the innermost i shadows the outer one
      {"{ i }", "4"},
      {"{i*1.21}", "4.84"},
      {"{i-1}_{v}", "3_key"},
      {"={i*1.21}", 4.84},
      {"={i-1}", 3},
      {"=(i - 1) * -1.21", -3.63},
      {"={n*2}", 5},
      {"=-{i}%3", -1},
      {"=2/4", 0.5},
      {"={{i}}", 4},
      {"{{literal}}", "{literal}"},
      {"==x", "=x"},
      {"plain", "plain"},
      {"{i/0}", nullptr, "division by zero"},
      {"{j}", nullptr, "unknown name \"j\" (known here: i, v, n, i)"},
      {"={v*2}", nullptr, "\"v\" is text, not a number"},
      {"{i", nullptr, "\"}\" is missing"},
      {"={i+}", nullptr, "a number or a name is missing"},
      {"={(i}", nullptr, "\")\" is missing"},
      {"=(i}", nullptr, "\")\" is missing"},
      {"={}", nullptr, "a number or a name is missing before \"}\""},
      {"={i 2}", nullptr, "unexpected \"2\""},
      {"={1.2.3}", nullptr, "unexpected \".\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    json out;
    std::string error;
    const bool ok = loader_detail::substitute(c.text, env, out, error);
    if (c.expected.is_null()) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(ok) << error;
    // Fractions carry rounding errors, so they are compared within 1e-9 and not exactly.
    if (c.expected.is_number_float()) {
      ASSERT_TRUE(out.is_number()) << out.dump();
      EXPECT_NEAR(out.get<double>(), c.expected.get<double>(), 1e-9);
    } else {
      EXPECT_EQ(out, c.expected);
      // Checked apart from the value because the JSON library treats 5 and 5.0 as equal: 2.5 * 2
      // must come out as the integer 5.
      EXPECT_EQ(out.type(), c.expected.type()) << "whole numbers come out as integers";
    }
  }
}

TEST(LoaderFormula, DeepNestingIsRefusedNotOverflowed) {
  json out;
  std::string error;
  // 5000 levels are far more than a scene needs; the parser must stop at a depth limit before the
  // call stack runs out.
  const std::string deep = "=" + std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_FALSE(loader_detail::substitute(deep, {{"i", json(1)}}, out, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos);
  error.clear();
  // A chain of signs nests without any parenthesis, so it needs the limit as well.
  EXPECT_FALSE(loader_detail::substitute("=" + std::string(5000, '-') + "1", {{"i", json(1)}}, out, error));
}

TEST(LoaderFormula, PathsStayInsideTheGameFolder) {
  struct P {
    const char* in;
    const char* out;  // nullptr: refused
  };
  // "." and empty parts are dropped and ".." removes the part before it: rooms/./a/../bg1.json
  // becomes rooms/bg1.json. "rooms/.." stays inside the folder but leaves no file name, so it is
  // refused too.
  const std::vector<P> paths = {{"rooms/./a/../bg1.json", "rooms/bg1.json"},
                                {"a//b.json", "a/b.json"},
                                {"rooms/../../x.json", nullptr},
                                {"/etc/passwd", nullptr},
                                {"C:/x.json", nullptr},
                                {"a\\b.json", nullptr},
                                {"..", nullptr},
                                {"rooms/..", nullptr},
                                {"", nullptr}};
  for (const P& p : paths) {
    std::string out, why;
    const bool ok = loader_detail::normalize_game_path(p.in, out, why);
    EXPECT_EQ(ok, p.out != nullptr) << p.in << ": " << why;
    // Tests p.out as well, because a path wrongly accepted would otherwise compare a string with a
    // null pointer.
    if (ok && p.out) {
      EXPECT_EQ(out, p.out) << p.in;
    }
  }
}

}  // namespace
}  // namespace lk::test
