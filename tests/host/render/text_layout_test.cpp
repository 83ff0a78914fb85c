/*
 * Checks the path from bytes to placed glyphs: UTF-8 decoding, measuring, line breaking,
 * alignment, and then font metrics and the glyph atlas. The layout tests pass a null font, which
 * selects fixed fallback metrics, so expected positions can be computed from the kFallback
 * constants without a font file. Tests built on RealFont need an installed font and are skipped
 * without it. In the layout, lines refer to ranges of one shared glyph array, and y grows upwards.
 */
#include "host/render/text_layout.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/render/font.h"

namespace lk {
namespace {

std::vector<uint32_t> decode(std::string_view s) {
  std::vector<uint32_t> out;
  decode_utf8(s, out);
  return out;
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  // Malformed input yields one U+FFFD per byte, not one per broken sequence: the three bytes ED A0
  // 80, which would spell the surrogate 0xD800, give three. C0 AF would give 0x2F if overlong
  // forms were let through. The literal for the lone continuation is split because "\x80a" would
  // be read as a single hex escape.
  struct Case {
    const char* what;
    std::string in;
    std::vector<uint32_t> out;
  } cases[] = {
      {"ascii", "Ab", {'A', 'b'}},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      {"four bytes", "\xF0\x9F\x94\x91", {0x1F511}},
      {"lone continuation",
       "\x80"
       "a",
       {0xFFFD, 'a'}},
      {"truncated", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.in), c.out) << c.what;
}

TEST(TextLayout, FallbackMetricsAreDocumentedEstimates) {
  const Vec2 s = measure_text(nullptr, "abc", 10);
  EXPECT_FLOAT_EQ(s.x, 3 * kFallbackAdvance * 10);
  EXPECT_FLOAT_EQ(s.y, kFallbackLineHeight * 10);
  EXPECT_EQ(measure_text(nullptr, "", 10), (Vec2{0, 0}));
  // Two breaks make three lines, the last one without glyphs but with full height.
  EXPECT_FLOAT_EQ(measure_text(nullptr, "a\nb\n", 10).y, 3 * kFallbackLineHeight * 10) << "a final break opens a line";
}

std::vector<std::string> lines_of(const TextLayout& l) {
  // Rebuild each line's text from its glyphs (ASCII only here), spaces excluded.
  std::vector<std::string> out;
  for (const TextLine& line : l.lines) {
    std::string s;
    // Nothing is filtered here: the layout stores no glyph for a space, which is why "aa bb" reads
    // back as "aabb".
    for (uint32_t g = line.first; g < line.first + line.count; ++g) s += char(l.glyphs[g].codepoint);
    out.push_back(s);
  }
  return out;
}

TEST(TextLayout, WrapsAtSpacesBreaksLongWordsAndHonoursNewlines) {
  using V = std::vector<std::string>;
  // The widths below are sums of these two advances. "aa bb" takes 4 * a + sp and fits in 5 * a +
  // sp, while adding " cc" would need 6 * a + 2 * sp, so "cc" wraps. A width of 0 turns wrapping
  // off. In " aaaaa" the leading space uses part of the 3 * a, leaving room for two letters on the
  // first line.
  const float a = kFallbackAdvance * 10, sp = kFallbackSpace * 10;
  struct Case {
    const char* text;
    float width;
    V lines;
  } cases[] = {
      {"aa bb cc", 5 * a + sp, {"aabb", "cc"}}, {"aa bb cc", 0, {"aabbcc"}},
      {"aaaaaaa", 3 * a, {"aaa", "aaa", "a"}},  {"aa\nbb", 100 * a, {"aa", "bb"}},
      {"aa     bb", 2 * a + sp, {"aa", "bb"}},  // the spaces at the break vanish
      {" aaaaa", 3 * a, {"aa", "aaa"}},         // a leading space is no place to break (" aa", "aaa")
  };
  for (const Case& c : cases) {
    TextLayout l;
    layout_text(nullptr, c.text, {10, TextAlign::Left, {c.width, 0}}, l);
    EXPECT_EQ(lines_of(l), c.lines) << c.text << " in " << c.width;
    for (const TextLine& line : l.lines) {
      // Width 0 means no limit, so there is nothing to compare with. The small margin absorbs
      // float rounding in the summed advances.
      if (c.width > 0) {
        EXPECT_LE(line.width, c.width + 1e-3f) << c.text;
      }
    }
  }
  TextLayout l;
  layout_text(nullptr, "ab  ", {10, TextAlign::Left, {}}, l);
  EXPECT_FLOAT_EQ(l.lines[0].width, 2 * a) << "trailing spaces do not count";
}

TEST(TextLayout, AlignsInTheBoxAndCentresTheBlockVertically) {
  // The box is centred on the origin, so a width of 100 spans -50 to 50, and a line of "ab" is 2 *
  // a wide. With a box of width 0 the origin itself is the left edge, the middle or the right edge
  // of the line.
  const float a = kFallbackAdvance * 10;
  struct Case {
    TextAlign align;
    float box;
    float first_x;
  } cases[] = {
      {TextAlign::Left, 100, -50}, {TextAlign::Center, 100, -a}, {TextAlign::Right, 100, 50 - 2 * a},
      {TextAlign::Left, 0, 0},     {TextAlign::Center, 0, -a},   {TextAlign::Right, 0, -2 * a},
  };
  for (const Case& c : cases) {
    TextLayout l;
    layout_text(nullptr, "ab\nab", {10, c.align, {c.box, 40}}, l);
    ASSERT_EQ(l.glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(l.glyphs[0].pen.x, c.first_x) << int(c.align) << " box " << c.box;
    // The line break has no glyph, so index 2 is the first letter of the second line.
    EXPECT_FLOAT_EQ(l.glyphs[2].pen.x, c.first_x);
  }
  TextLayout l;
  layout_text(nullptr, "a\na", {10, TextAlign::Center, {}}, l);
  const float lh = kFallbackLineHeight * 10;
  // The first line has the larger baseline because y grows upwards.
  EXPECT_FLOAT_EQ(l.lines[0].baseline - l.lines[1].baseline, lh);
  // The block [-lh, lh] is centred: the first line's ascender sits just under the top.
  EXPECT_NEAR(l.lines[0].baseline + kFallbackAscent * 10, lh, 1e-4);
}

// Loads the system font anew for each test. A skip or a failed assertion in SetUp keeps the test
// body from running, so the tests may use the font without checking it.
class RealFont : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(kSystemDefaultFont)) GTEST_SKIP() << "no " << kSystemDefaultFont << " (fonts-dejavu-core)";
    ASSERT_TRUE(font.load_file(kSystemDefaultFont));
  }
  Font font;
};

TEST_F(RealFont, MetricsAreProportional) {
  EXPECT_GT(font.ascent(), 0.5f);
  EXPECT_LT(font.descent(), 0);
  EXPECT_GT(font.advance('W'), font.advance('i'));
  const Vec2 s = measure_text(&font, "Hello", 20);
  EXPECT_GT(s.x, 20);
  // Five characters one em wide would take 5 * 20 = 100, so proportional text must stay below
  // that.
  EXPECT_LT(s.x, 100);
  EXPECT_NEAR(s.y, font.line_height() * 20, 1e-4);
  // A character the font lacks (this font has no CJK) is drawn as U+FFFD and spaced as wide.
  EXPECT_FLOAT_EQ(font.advance(0x4E2D), font.advance(0xFFFD));
}

TEST_F(RealFont, AtlasKeepsGlyphsWhereTheirCoordinatesSayAfterGrowing) {
  FontAtlas atlas(font, 128);
  const AtlasGlyph* a = atlas.glyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->empty);
  EXPECT_TRUE(atlas.glyph(' ')->empty);
  const int h0 = atlas.height();
  // Asking for a glyph is what puts it into the atlas, so this loop fills the atlas until it has
  // to grow.
  for (uint32_t cp = 33; cp < 600; ++cp) atlas.glyph(cp);
  EXPECT_GT(atlas.height(), h0) << "enough glyphs to grow the atlas";
  // Looked up again because growing changes the height that v0 and v1 are fractions of.
  a = atlas.glyph('A');
  // The middle of the A's box still holds ink at its (moved) coordinates.
  long ink = 0;
  const int x0 = int(a->u0 * atlas.width()), x1 = int(a->u1 * atlas.width());
  // Adding 0.5 rounds to the nearest row, so a rescaled coordinate that lands at 31.9999 gives row
  // 32 rather than 31.
  const int y0 = int(a->v0 * atlas.height() + 0.5f), y1 = int(a->v1 * atlas.height() + 0.5f);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ink += atlas.pixels()[size_t(y) * atlas.width() + x];
  // Requires an average coverage above a fifth of full ink. A box of zero size fails too, since 0
  // is not greater than 0.
  EXPECT_GT(ink, 255L * (x1 - x0) * (y1 - y0) / 5);
  EXPECT_NEAR((a->y1 - a->y0), font.ascent() * 0.8f, 0.2f) << "a capital is about the ascent high";
}

TEST(FontLibrary, UnloadableFontYieldsNullOnce) {
  FontLibrary lib;
  lib.set_default_path("/nonexistent/font.ttf");
  EXPECT_EQ(lib.font(nullptr, ""), nullptr);
  EXPECT_EQ(lib.font(nullptr, "anything"), nullptr);
  Font broken;
  // Thirteen bytes hold a 12-byte font header at most, with no room for a table record, so loading
  // has to fail and leave the font unloaded.
  EXPECT_FALSE(broken.load_memory({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_FALSE(broken.loaded());
}

}  // namespace
}  // namespace lk
