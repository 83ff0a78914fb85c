#include "host/render/font.h"

#include <algorithm>

#include "host/io/file_read.h"
#include "host/log.h"
#include "host/scene/resources.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace lk {

namespace {
// Far above any real font (the largest common ones are a few tens of megabytes).
constexpr size_t kMaxFontFileBytes = size_t(64) << 20;
}  // namespace

struct Font::Impl {
  std::string bytes;
  stbtt_fontinfo info{};
  float em_scale = 0;  // font units to em
};

Font::Font() = default;
Font::~Font() = default;

bool Font::loaded() const { return impl_ != nullptr; }

bool Font::load_file(const std::string& path) {
  // One read of the whole file into a string, which is filled without touching every byte first
  // (a font is most of a megabyte).
  ReadResult file = read_file(path, kMaxFontFileBytes);
  return file.ok() && load_memory(std::move(file.bytes));
}

bool Font::load_memory(std::string bytes) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  if (impl->bytes.size() < 12) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, data, offset)) return false;
  impl->em_scale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.f);
  if (!(impl->em_scale > 0)) return false;
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &asc, &desc, &gap);
  ascent_ = asc * impl->em_scale;
  descent_ = desc * impl->em_scale;
  line_gap_ = gap * impl->em_scale;
  impl_ = std::move(impl);
  for (uint32_t c = 0; c < 128; ++c) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, int(c), &adv, &lsb);
    ascii_advance_[c] = adv * impl_->em_scale;
  }
  return true;
}

float Font::advance(uint32_t cp) const {
  if (!impl_) return 0;
  if (cp < 128) return ascii_advance_[cp];
  int adv = 0, lsb = 0;
  // A character the font lacks is drawn as U+FFFD (FontAtlas::glyph), so it takes that width.
  int glyph = stbtt_FindGlyphIndex(&impl_->info, int(cp));
  if (glyph == 0) glyph = stbtt_FindGlyphIndex(&impl_->info, 0xFFFD);
  stbtt_GetGlyphHMetrics(&impl_->info, glyph, &adv, &lsb);
  return adv * impl_->em_scale;
}

float Font::kerning(uint32_t left, uint32_t right) const {
  if (!impl_ || !impl_->info.kern) return 0;  // GPOS-only kerning is not applied
  return stbtt_GetCodepointKernAdvance(&impl_->info, int(left), int(right)) * impl_->em_scale;
}

bool Font::has_glyph(uint32_t cp) const { return impl_ && stbtt_FindGlyphIndex(&impl_->info, int(cp)) != 0; }

FontAtlas::FontAtlas(const Font& font, int pixel_size) : font_(font), pixel_size_(pixel_size) {
  while (width_ < pixel_size * 8 && width_ < kMaxAtlasSize) width_ *= 2;
  // A quarter of the width to begin with (two or more rows of glyphs); grow() doubles it when a
  // text needs more. A title's few large glyphs then do not cost a square megapixel atlas.
  height_ = std::max(64, width_ / 4);
  pixels_.assign(size_t(width_) * size_t(height_), 0);
  // A solid block first, so untextured shapes can share the atlas's texture (and batch) with text.
  for (int y = 1; y < 1 + kSolidBlock; ++y)
    for (int x = 1; x < 1 + kSolidBlock; ++x) pixels_[size_t(y) * width_ + size_t(x)] = 255;
  shelf_x_ = 2 + kSolidBlock;
  shelf_h_ = kSolidBlock;
}

bool FontAtlas::grow() {
  if (height_ >= kMaxAtlasSize) return false;
  // Rows keep their place, so only v coordinates of the packed glyphs change.
  const int old_h = height_;
  height_ *= 2;
  pixels_.resize(size_t(width_) * size_t(height_), 0);
  for (auto& [cp, g] : glyphs_) {
    g.v0 = g.v0 * old_h / height_;
    g.v1 = g.v1 * old_h / height_;
  }
  return true;
}

const AtlasGlyph* FontAtlas::glyph(uint32_t cp) {
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return &it->second;
  if (!font_.impl_) return nullptr;
  const stbtt_fontinfo& info = font_.impl_->info;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, float(pixel_size_));
  int glyph = stbtt_FindGlyphIndex(&info, int(cp));
  if (glyph == 0 && cp != ' ') glyph = stbtt_FindGlyphIndex(&info, 0xFFFD);
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  AtlasGlyph g;
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0 || stbtt_IsGlyphEmpty(&info, glyph)) return &(glyphs_[cp] = g);
  // One pixel of padding on every side keeps linear filtering from bleeding between glyphs.
  if (shelf_x_ + w + 1 > width_) {
    shelf_x_ = 1;
    shelf_y_ += shelf_h_ + 1;
    shelf_h_ = 0;
  }
  while (shelf_y_ + h + 1 > height_) {
    if (!grow()) {
      if (!full_logged_) log_warning("font atlas full at " + std::to_string(pixel_size_) + " px; glyphs dropped");
      full_logged_ = true;
      return nullptr;
    }
  }
  stbtt_MakeGlyphBitmap(&info, pixels_.data() + size_t(shelf_y_) * width_ + shelf_x_, w, h, width_, scale, scale,
                        glyph);
  const float px = 1.f / float(pixel_size_);
  g.empty = false;
  g.u0 = float(shelf_x_) / width_;
  g.u1 = float(shelf_x_ + w) / width_;
  g.v0 = float(shelf_y_) / height_;
  g.v1 = float(shelf_y_ + h) / height_;
  g.x0 = x0 * px;
  g.x1 = x1 * px;
  g.y0 = -y1 * px;  // bitmap boxes are y down from the baseline
  g.y1 = -y0 * px;
  shelf_x_ += w + 1;
  shelf_h_ = std::max(shelf_h_, h);
  ++version_;
  return &(glyphs_[cp] = g);
}

Font* FontLibrary::load(const std::string& key, const std::string& path) {
  if (auto it = fonts_.find(path); it != fonts_.end()) return it->second.get();
  auto f = std::make_unique<Font>();
  if (!f->load_file(path)) {
    log_warning("font '" + key + "' cannot be loaded from " + path + "; text falls back to estimates");
    f.reset();
  }
  Font* out = f.get();
  fonts_.emplace(path, std::move(f));
  return out;
}

Font* FontLibrary::font(const Resources* resources, std::string_view name) {
  const FontInfo* info = nullptr;
  if (resources) {
    if (!name.empty()) info = resources->font(name);
    if (!info) info = resources->font(kDefaultFontName);
  }
  if (info) return load(info->name, resources->resolve(info->file));
  return load(kDefaultFontName, default_path_);
}

FontAtlas* FontLibrary::atlas(Font& font, float screen_pixels) {
  int bucket = kBuckets[std::size(kBuckets) - 1];
  for (int b : kBuckets)
    if (float(b) >= screen_pixels) {
      bucket = b;
      break;
    }
  const auto key = std::make_pair(static_cast<const Font*>(&font), bucket);
  if (auto it = atlas_index_.find(key); it != atlas_index_.end()) return it->second;
  atlases_.push_back(std::make_unique<FontAtlas>(font, bucket));
  atlas_index_.emplace(key, atlases_.back().get());
  return atlases_.back().get();
}

}  // namespace lk
