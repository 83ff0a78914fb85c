// Text layout: lines, wrapping and alignment in the text node's local space.
//
// Units: `font_size` is one em in local units. Lines are `line height` apart (the font's ascent -
// descent + line gap, in em). The block of lines is centred vertically on the node's origin (the
// centre of its box). Horizontally, with a box width each line is aligned inside the box
// (-w/2 … w/2); without one (width 0) a Left line starts at the origin, a Right line ends there
// and a Center line is centred on it.
// Wrapping (box width > 0): greedy at spaces; a word wider than the box breaks between
// characters; "\n" always breaks. Trailing spaces of a line do not count toward its width.
// Without a font (a headless host has none unless given one) every character advances
// kFallbackAdvance em, a space kFallbackSpace em, with kFallbackLineHeight em lines: a stable
// estimate close to a proportional sans serif, so layout decisions in tests stay repeatable.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/math.h"
#include "host/scene/components.h"

namespace lk {

class Font;

inline constexpr float kFallbackAdvance = 0.55f;
inline constexpr float kFallbackSpace = 0.32f;
inline constexpr float kFallbackLineHeight = 1.2f;
inline constexpr float kFallbackAscent = 0.93f;

struct TextStyle {
  float font_size = 32;
  TextAlign align = TextAlign::Center;
  Vec2 box{0, 0};
};

struct GlyphPlacement {
  uint32_t codepoint = 0;
  Vec2 pen;  // the glyph's origin on the baseline, local units
};

struct TextLine {
  uint32_t first = 0, count = 0;  // range in TextLayout::glyphs
  float width = 0;
  float baseline = 0;
};

struct TextLayout {
  std::vector<GlyphPlacement> glyphs;  // drawable glyphs (no spaces or line breaks)
  std::vector<TextLine> lines;
  Vec2 size;                  // widest line, block height
  float line_height = 0;      // local units
  uint32_t broken_words = 0;  // words wider than the box, broken between characters
  // scratch reused between calls
  std::vector<uint32_t> codepoints;
  std::vector<float> advances;
};

// Decodes UTF-8 (malformed bytes become U+FFFD), appending to `out`.
void decode_utf8(std::string_view text, std::vector<uint32_t>& out);

void layout_text(const Font* font, std::string_view utf8, const TextStyle& style, TextLayout& out);
// The largest size from `wanted` down (5 % steps, through `own`, the text's size in the scene) at
// which the text, wrapped at box.x, fits the box height and breaks no more words between
// characters than at `own`. A box without a height (box.y 0) holds as many lines as the text
// needs at `own`, so a larger text shrinks back rather than wrap onto more lines. Not below
// kSmallestFit of the smaller of `wanted` and `own`; `wanted` when there is no box or it fits.
inline constexpr float kSmallestFit = 0.6f;
float fit_font_size(const Font* font, std::string_view utf8, float wanted, float own, Vec2 box);
// Size of the laid-out block (widest line, lines × line height).
Vec2 measure_text(const Font* font, std::string_view utf8, float font_size, float wrap_width = 0);

}  // namespace lk
