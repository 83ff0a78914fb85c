/*
 * Turns UTF-8 text into positioned glyphs in two passes: decoded characters are broken greedily
 * into lines, then each line is shifted for alignment and given its baseline, which needs the
 * final line count. layout_text does this into a TextLayout owned by the caller, whose vectors are
 * cleared and refilled. fit_font_size and measure_text run it on thread_local layouts of their own
 * and keep only numbers from the result. Metrics are in em and are scaled by the font size where
 * they are used.
 */
#include "host/render/text_layout.h"

#include <algorithm>

#include "host/render/font.h"

namespace lk {

// A malformed sequence costs one byte, not its announced length, so a valid character after it is
// not swallowed. E2 82 41 gives U+FFFD for E2, U+FFFD for the stray 82, then "A".
void decode_utf8(std::string_view s, std::vector<uint32_t>& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1Fu, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0Fu, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07u, len = 4;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The length is checked first, so the loop cannot read past the end when the text stops in the
    // middle of a sequence.
    bool ok = i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by sequence length: C0 80 decodes to 0, below the two-byte minimum 0x80, and
    // is rejected.
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
}

namespace {

struct Metrics {
  const Font* font;
  float advance(uint32_t cp) const {
    if (font) return font->advance(cp);
    return cp == ' ' ? kFallbackSpace : kFallbackAdvance;
  }
  float kern(uint32_t a, uint32_t b) const { return font ? font->kerning(a, b) : 0.f; }
  float line_height() const { return font ? font->line_height() : kFallbackLineHeight; }
  float ascent() const { return font ? font->ascent() : kFallbackAscent; }
  // Descent is negative, below the baseline. The fallback gives 0.93 - 1.2 = -0.27, so ascent
  // minus descent equals the fallback line height.
  float descent() const { return font ? font->descent() : kFallbackAscent - kFallbackLineHeight; }
};

}  // namespace

void layout_text(const Font* font, std::string_view utf8, const TextStyle& style, TextLayout& out) {
  out.glyphs.clear();
  out.lines.clear();
  out.codepoints.clear();
  out.size = {0, 0};
  out.broken_words = 0;
  // A font that is not loaded yet is treated like no font, so the fallback metrics apply.
  const Metrics m{font && font->loaded() ? font : nullptr};
  const float em = style.font_size;
  out.line_height = m.line_height() * em;
  // Empty text has no lines and zero size, but line_height is already set.
  if (utf8.empty()) return;
  decode_utf8(utf8, out.codepoints);
  const std::vector<uint32_t>& cps = out.codepoints;
  const size_t n = cps.size();
  const float wrap = style.box.x;

  // Advance of each character including its kerning against the one before it (line-local).
  out.advances.resize(n);
  for (size_t i = 0; i < n; ++i) out.advances[i] = m.advance(cps[i]) * em;

  size_t start = 0;
  // `<=` lets a text ending in "\n" produce a last empty line: "a\n" leaves start == n and gives
  // two lines. Reaching the end sets next to n + 1, which stops the loop.
  while (start <= n) {
    float w = 0;
    size_t i = start, end = n, next = n + 1, last_space = size_t(-1);
    bool word_seen = false;  // spaces before the line's first word are no place to break
    while (true) {
      if (i == n) {
        end = n, next = n + 1;
        break;
      }
      const uint32_t cp = cps[i];
      if (cp == '\n') {
        end = i, next = i + 1;
        break;
      }
      const float adv = out.advances[i] + (i > start ? m.kern(cps[i - 1], cp) * em : 0.f);
      // `i > start` keeps at least one character on each line, so a box narrower than a glyph
      // still makes progress. Spaces never trigger a break. With fallback metrics, size 10 and
      // wrap 15, "aa bb" reaches 14.2 after the space; the first "b" would make 19.7, so "bb"
      // moves down.
      if (wrap > 0 && cp != ' ' && w + adv > wrap && i > start) {
        if (last_space != size_t(-1)) {
          end = last_space, next = last_space + 1;
          while (next < n && cps[next] == ' ') ++next;
        } else {
          // The character that did not fit starts the next line. The count goes up per cut, so one
          // word split over three lines adds 2.
          end = i, next = i;
          ++out.broken_words;
        }
        break;
      }
      if (cp == ' ' && word_seen) last_space = i;
      if (cp != ' ') word_seen = true;
      w += adv;
      ++i;
    }
    TextLine line;
    line.first = uint32_t(out.glyphs.size());
    float x = 0;
    for (size_t k = start; k < end; ++k) {
      const uint32_t cp = cps[k];
      // Kerning starts anew on each line, matching the widths measured above.
      if (k > start) x += m.kern(cps[k - 1], cp) * em;
      if (cp != ' ' && cp != '\t' && cp != '\r') {
        out.glyphs.push_back({cp, {x, 0}});
        // Width is taken only at drawable glyphs, which leaves trailing spaces out while the pen
        // still moves over them.
        line.width = x + out.advances[k];
      }
      x += out.advances[k];
    }
    line.count = uint32_t(out.glyphs.size()) - line.first;
    out.lines.push_back(line);
    start = next;
  }

  const float lh = out.line_height;
  const float block = lh * float(out.lines.size());
  // Each line's ascent-to-descent band sits in the middle of its line height.
  const float band = (m.ascent() - m.descent()) * em;
  // Y points up, so this goes from the block's top down by half the leading, then by the ascent.
  // One fallback line at size 10 gives 6 - 0 - 9.3 = -3.3.
  const float first_baseline = block * 0.5f - (lh - band) * 0.5f - m.ascent() * em;
  float widest = 0;
  for (size_t j = 0; j < out.lines.size(); ++j) {
    TextLine& line = out.lines[j];
    widest = std::max(widest, line.width);
    line.baseline = first_baseline - float(j) * lh;
    float x0;
    if (wrap > 0) {
      x0 = style.align == TextAlign::Left    ? -wrap * 0.5f
           : style.align == TextAlign::Right ? wrap * 0.5f - line.width
                                             : -line.width * 0.5f;
    } else {
      x0 = style.align == TextAlign::Left ? 0.f : style.align == TextAlign::Right ? -line.width : -line.width * 0.5f;
    }
    for (uint32_t g = line.first; g < line.first + line.count; ++g) {
      out.glyphs[g].pen.x += x0;
      out.glyphs[g].pen.y = line.baseline;
    }
  }
  out.size = {widest, block};
}

float fit_font_size(const Font* font, std::string_view utf8, float wanted, float own, Vec2 box) {
  if (!(box.x > 0 || box.y > 0)) return wanted;
  thread_local TextLayout layout;
  const float wrap = box.x > 0 ? box.x : 0;
  // Reference run at `own`. Its counts are copied out because fits() overwrites the same layout.
  layout_text(font, utf8, {own, TextAlign::Left, {wrap, 0}}, layout);
  const uint32_t breaks_at_own = layout.broken_words;
  const size_t lines_at_own = layout.lines.size();  // what a box without a height holds
  const auto fits = [&](float size) {
    layout_text(font, utf8, {size, TextAlign::Left, {wrap, 0}}, layout);
    // The 0.01 absorbs rounding in the height comparison.
    const bool tall = box.y > 0 ? layout.size.y > box.y + 0.01f : layout.lines.size() > lines_at_own;
    return !tall && layout.broken_words <= breaks_at_own;
  };
  const float floor = std::min(wanted, own) * kSmallestFit;
  float size = wanted;
  while (size > floor && !fits(size)) {
    const float next = size * 0.95f;
    // Steps that would jump over `own` land on it: from 40 with own 32 the sizes are 40, 38, 36.1,
    // 34.3, 32.6, 32. The floor is returned even if the text does not fit there.
    size = size > own && next < own ? own : std::max(floor, next);
  }
  return size;
}

Vec2 measure_text(const Font* font, std::string_view utf8, float font_size, float wrap_width) {
  thread_local TextLayout layout;
  layout_text(font, utf8, {font_size, TextAlign::Left, {wrap_width, 0}}, layout);
  return layout.size;
}

}  // namespace lk
