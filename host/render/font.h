// TrueType fonts (stb_truetype) and their glyph atlases.
//
// A Font holds one face; its metrics are in em units (multiply by the font size). A FontAtlas
// rasterises the glyphs of one font at one pixel size on first use into a single alpha texture
// (shelf packing, growing up to kMaxAtlasSize square); the renderer uploads it when `version()`
// changes. Text is drawn from the atlas whose pixel size is the smallest bucket at or above the
// size on screen (the largest bucket otherwise) and scaled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lk {

class Resources;

// Where the default font is looked for when the game declares none (Debian's fonts-dejavu-core).
inline constexpr const char* kSystemDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The name a game may give its own default font in its resources.
inline constexpr const char* kDefaultFontName = "default";

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool load_file(const std::string& path);
  bool load_memory(std::string bytes);  // the font file's bytes
  bool loaded() const;

  // Em-unit metrics: ascent above the baseline (> 0), descent below it (< 0), gap between lines.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float line_gap() const { return line_gap_; }
  float line_height() const { return ascent_ - descent_ + line_gap_; }
  float advance(uint32_t codepoint) const;
  float kerning(uint32_t left, uint32_t right) const;
  bool has_glyph(uint32_t codepoint) const;

 private:
  friend class FontAtlas;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  float ascent_ = 0.9f, descent_ = -0.3f, line_gap_ = 0;
  float ascii_advance_[128] = {};
};

struct AtlasGlyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates, v down (row 0 at v 0)
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad in em units from the pen on the baseline, y up
  bool empty = true;                     // nothing to draw (space)
};

class FontAtlas {
 public:
  static constexpr int kMaxAtlasSize = 2048;
  FontAtlas(const Font& font, int pixel_size);

  // The glyph, rasterised on first use; null when the atlas is full.
  const AtlasGlyph* glyph(uint32_t codepoint);
  int pixel_size() const { return pixel_size_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // alpha, rows top to bottom
  uint32_t version() const { return version_; }
  // Texture coordinates of a point inside the atlas's solid (full coverage) block, far enough from
  // its edges that linear filtering stays solid.
  float solid_u() const { return (1 + kSolidBlock * 0.5f) / float(width_); }
  float solid_v() const { return (1 + kSolidBlock * 0.5f) / float(height_); }

 private:
  static constexpr int kSolidBlock = 4;
  bool grow();
  const Font& font_;
  int pixel_size_;
  int width_ = 256, height_ = 256;
  std::vector<uint8_t> pixels_;
  std::unordered_map<uint32_t, AtlasGlyph> glyphs_;
  int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
  uint32_t version_ = 1;
  bool full_logged_ = false;
};

// Fonts by resource name and their atlases. An empty name, or a name the resources do not
// declare, means the default font: the resource named kDefaultFontName if declared, otherwise
// the file at default_path(). A font that cannot be loaded is logged once and yields null
// (text then lays out with the fixed advance estimate of text_layout.h and is not drawn).
class FontLibrary {
 public:
  static constexpr int kBuckets[] = {16, 32, 64, 128};

  void set_default_path(std::string path) { default_path_ = std::move(path); }
  const std::string& default_path() const { return default_path_; }

  Font* font(const Resources* resources, std::string_view name);
  // The atlas for text shown `screen_pixels` high (one em).
  FontAtlas* atlas(Font& font, float screen_pixels);
  // Every atlas made so far, for upload.
  const std::vector<std::unique_ptr<FontAtlas>>& atlases() const { return atlases_; }

 private:
  Font* load(const std::string& key, const std::string& path);
  std::string default_path_ = kSystemDefaultFont;
  std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;  // by path; null = failed
  std::vector<std::unique_ptr<FontAtlas>> atlases_;
  std::map<std::pair<const Font*, int>, FontAtlas*> atlas_index_;
};

}  // namespace lk
