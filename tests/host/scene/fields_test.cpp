/*
 * Reads JSON values through the field codecs and the colour parser and checks what is accepted,
 * what is refused and what ends up in the target. Refusal shows as a false return; the codecs
 * report details through a FieldContext, while parse_color fills an error string. The tables pair
 * a JSON text with the expected outcome, so a new edge case is one more row.
 */
#include "host/scene/fields.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// Collects messages so that a test can check whether a read reported anything. The other two
// callbacks do nothing, as the tests read only plain numbers, vectors and colours.
struct Ctx : FieldContext {
  std::vector<std::string> errors;
  void error(const std::string& m) override { errors.push_back(m); }
  void resolve_node(const std::string&, std::function<void(SceneNode*)>) override {}
  void check_binding(const std::string&, const std::string&, const std::string&) override {}
};

TEST(FieldCodecs, NumbersOutOfRangeAreErrorsNotWrappedValues) {
  struct Case {
    const char* json;
    bool int_ok;
    bool float_ok;
  };
  // 2147483648 is one past the largest 32-bit int but fits a float. 4.0 is accepted as an int
  // because it has no fraction, and 1e300 exceeds the float maximum of about 3.4e38.
  const Case cases[] = {
      {"3", true, true},
      {"-2147483647", true, true},
      {"2147483648", false, true},
      {"18446744073709551615", false, true},  // 2^64 - 1 must not become -1
      {"9223372036854775808", false, true},
      {"4.0", true, true},
      {"4.5", false, true},
      {"1e300", false, false},  // would be infinity as a float
      {"\"3\"", false, false},
      {"true", false, false},
  };
  for (const Case& c : cases) {
    const nlohmann::json v = nlohmann::json::parse(c.json, nullptr, false);
    // Separate contexts keep an error from the int read from being counted against the float read.
    Ctx ci, cf;
    int i = 0;
    float f = 0;
    EXPECT_EQ(FieldCodec<int>::read(v, i, ci), c.int_ok) << c.json;
    EXPECT_EQ(ci.errors.empty(), c.int_ok) << c.json;
    EXPECT_EQ(FieldCodec<float>::read(v, f, cf), c.float_ok) << c.json;
  }
}

TEST(FieldCodecs, ColoursAndVectors) {
  Ctx ctx;
  Color c;
  std::string err;
  EXPECT_TRUE(parse_color("#ff000080", c, err));
  EXPECT_FLOAT_EQ(c.r, 1);
  // The last two digits are alpha: 0x80 is 128, or about 0.502.
  EXPECT_NEAR(c.a, 128 / 255.f, 1e-6);
  EXPECT_FALSE(parse_color("#ff00", c, err));
  EXPECT_FALSE(parse_color("#gg0000", c, err));
  EXPECT_TRUE(parse_color(nlohmann::json::array({0.5, 0.5, 0.5}), c, err));
  // Components are fractions: the ends are in, anything past them (bytes above all) is refused.
  const struct {
    const char* json;
    bool ok;
  } components[] = {{"[0, 0, 0]", true},           {"[1, 1, 1, 1]", true},  {"[255, 128, 0]", false},
                    {"[0.5, 0.5, 0.5, 2]", false}, {"[-0.1, 0, 0]", false}, {"[1.01, 0, 0]", false}};
  for (const auto& k : components) {
    // Cleared so that the message checked below comes from this row and not from an earlier one.
    err.clear();
    EXPECT_EQ(parse_color(nlohmann::json::parse(k.json), c, err), k.ok) << k.json;
    if (!k.ok) {
      EXPECT_NE(err.find("0 ... 1"), std::string::npos) << err;
    }
  }
  Vec3 v;
  EXPECT_TRUE(FieldCodec<Vec3>::read(nlohmann::json::array({1, 2}), v, ctx));
  // Two numbers are enough for a Vec3, with z at 0, whereas four are refused rather than cut
  // short.
  EXPECT_EQ(v, (Vec3{1, 2, 0}));
  EXPECT_FALSE(FieldCodec<Vec3>::read(nlohmann::json::array({1, 2, 3, 4}), v, ctx));
  Vec2 w;
  EXPECT_FALSE(FieldCodec<Vec2>::read(nlohmann::json::array({1, "x"}), w, ctx));
}

}  // namespace
}  // namespace lk
