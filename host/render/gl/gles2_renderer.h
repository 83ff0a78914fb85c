// The GL ES 2 / WebGL 1 renderer.
//
// Everything is drawn as textured triangles in one dynamic vertex buffer with 16-bit indices;
// a batch is flushed when the texture, the mask or the program changes, or at 65535 vertices.
// Blending is premultiplied alpha throughout: pictures are premultiplied on upload, glyph atlases
// are premultiplied white, vertex colours are premultiplied.
// Pictures are loaded on first use from the scene's Resources (decoded by host/io/image) and
// cached by file; a picture that cannot be loaded is logged once and not drawn. Pictures up to
// half a page on each side are packed into shared texture pages (1024 x 1024, the first 1024 x 128, each with a 1-pixel
// border copied from the picture's edge, so linear filtering at its edges reads what a
// clamped texture of its own would; a page is made only when a picture drawn needs room), so runs
// of pictures and the shapes between them share one draw; larger pictures and run-time textures
// (captures, downloads) keep textures of their own. A picture drawn whole is cut to the part of
// its rectangle with visible pixels (plus one texel for the filter's reach), which draws the same
// pixels over less area.
// Items whose triangles lie wholly outside the frame are not drawn. Text layouts are kept between
// frames (by font, text, size, alignment and box), with their glyph quads while the atlas is the same.
// Masks write their rectangles (or their picture's alpha above 0.5) into the stencil buffer with
// a fresh reference value per mask set, so consecutive sets need no stencil clears; without a
// stencil buffer masked items are drawn unclipped (logged once).
// The frame is cleared to opaque black.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/render/draw_list.h"
#include "host/render/font.h"
#include "host/render/geometry.h"
#include "host/render/renderer.h"
#include "host/render/text_layout.h"

namespace lk {

struct PictureInfo;

struct Gles2Stats {
  int draw_calls = 0;
  int vertices = 0;
  int stencil_writes = 0;
  int hidden_items = 0;   // items under one that paints the whole frame, not drawn
  int culled_items = 0;   // items wholly outside the frame, not drawn
  int texture_pages = 0;  // picture pages made so far
  int gl_draws = 0;       // glDrawElements calls, the frame layer's included
  int layer_indices = 0;  // indices of the frame's start copied from the frame layer
  int layer_builds = 0;   // 1 when the frame layer was drawn anew
};

class Gles2Renderer : public Renderer {
 public:
  Gles2Renderer();
  ~Gles2Renderer() override;

  bool init(Scene& scene) override;
  void render(Scene& scene, const RenderTarget& target) override;
  void draw(Scene& scene, const DrawList& list, const RenderTarget& target) override;
  uint32_t capture_to_texture(int& width, int& height) override;
  bool read_pixels(PixelImage& out) override;
  uint32_t upload_texture(const PixelImage& image) override;
  void release_texture(uint32_t id) override;
  void set_default_font(const std::string& path) override { fonts_.set_default_path(path); }
  void prepare(Scene& scene) override;

  const Gles2Stats& stats() const { return stats_; }  // of the last frame
  // Whether an unchanged start of the frame is kept in the frame layer (on by default).
  void set_frame_layer(bool on) {
    layer_enabled_ = on;
    layer_.indices = 0;
  }
  const DrawList& last_draw_list() const { return list_; }
  FontLibrary& fonts() { return fonts_; }

 private:
  void flush();
  void submit();
  struct Command;
  size_t common_prefix() const;
  void draw_range(const Command& c, uint32_t offset, uint32_t count, GLuint& bound);
  void run_commands(size_t from, size_t to);
  bool ensure_layer();
  bool prepare(GLuint texture, size_t vertices);
  void emit(GLuint texture, const Geometry& g);
  GLuint solid_texture(Geometry& g);
  void set_mask(Scene& scene, const DrawList& list, uint32_t id);
  void use_program(GLuint program, GLint proj_uniform);

  // Where a picture's texels are: a texture and the picture's rectangle in it.
  struct PictureSlot {
    GLuint texture = 0;  // 0 = nothing to draw
    UvRect uv;
    UvRect visible;  // the part with visible pixels (and a texel around), fractions of the picture from its top left
    bool opaque = false;  // every pixel fully opaque
  };
  PictureSlot picture_slot(Scene& scene, std::string_view name, uint32_t runtime);
  PictureSlot load_picture(const std::string& path, std::string_view name);
  bool place_in_page(int w, int h, GLuint& texture, int& x, int& y, int& page_w, int& page_h);
  GLuint atlas_texture(const FontAtlas& atlas);
  UvRect uv_for(const DrawItem& item, const PictureSlot& slot) const;
  bool covers_frame(Scene& scene, const DrawItem& it);
  bool visible(const Affine2& m, const Rect& r) const;
  bool visible(const Geometry& g) const;
  template <typename Points, typename Pos>
  bool bounds_in_view(const Points& points, Pos pos) const;
  bool has_stencil();
  bool mask_program();
  void draw_text(Scene& scene, const DrawItem& item, float vp_scale);

  bool ready_ = false;
  int stencil_bits_ = -1;  // not asked yet
  bool stencil_warned_ = false;
  GLuint program_ = 0, mask_program_ = 0;
  bool mask_program_failed_ = false;
  GLint proj_ = -1, mask_proj_ = -1, tex_uniform_ = -1, mask_tex_uniform_ = -1;
  static constexpr int kBufferRing = 2;  // a frame's buffers are not rewritten by the next frame
  GLuint vbo_[kBufferRing] = {}, ibo_[kBufferRing] = {};
  int ring_ = 0;
  GLuint white_ = 0, dot_ = 0, capture_ = 0;
  int capture_w_ = 0, capture_h_ = 0;
  int frame_w_ = 0, frame_h_ = 0;
  float proj_values_[4] = {1, 1, 0, 0};
  float view_hw_ = 0, view_hh_ = 0;  // half the frame in world units

  Geometry batch_, scratch_;
  // The frame as recorded: all batches' geometry and, in order, draws and state changes.
  struct Command {
    enum Kind : uint8_t { Draw, MaskBegin, MaskEnd, StencilOff, Upload } kind = Draw;
    bool clear_stencil = false;  // MaskBegin: the reference values wrapped around
    int ref = 0;                 // MaskBegin / MaskEnd: the stencil reference
    GLuint texture = 0;          // Draw, Upload
    uint32_t first_vertex = 0, first_index = 0, index_count = 0;
    uint32_t upload = 0;  // Upload: index into uploads_
  };
  struct Upload {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // coverage
  };
  Geometry frame_;
  std::vector<Command> commands_;
  // The last frame as recorded, and the frame layer.
  static constexpr size_t kLayerMinIndices = 768;  // 256 triangles: less is not worth a full-frame copy
  std::vector<Vertex> prev_vertices_;
  std::vector<uint16_t> prev_indices_;
  std::vector<Command> prev_commands_;
  float prev_proj_[4] = {};
  int prev_w_ = 0, prev_h_ = 0;
  size_t prev_common_ = 0;
  bool layer_enabled_ = true;
  struct Layer {
    GLuint texture = 0;
    int width = 0, height = 0;
    size_t indices = 0;  // the frame's first indices copied into it; 0 = nothing kept
  } layer_;
  std::vector<Upload> uploads_;
  GLuint current_texture_ = 0;
  uint32_t current_mask_ = 0;
  bool stencil_on_ = false;  // the current mask set is drawn through the stencil
  bool clip_ = false;        // the current mask set is one rectangle, cut on the CPU
  Vec2 clip_quad_[4];
  Geometry clipped_;
  int stencil_ref_ = 0;
  Gles2Stats stats_;

  DrawList list_;
  FontLibrary fonts_;
  TextLayout layout_;
  struct AtlasTexture {
    GLuint texture = 0;
    uint32_t version = 0;
    float solid_u = 0, solid_v = 0;  // of the pixels last uploaded
  };
  std::unordered_map<const FontAtlas*, AtlasTexture> atlas_textures_;
  std::unordered_map<GLuint, Vec2> solid_uv_;  // textures with a solid block: glyph atlases, pages
  GLuint last_solid_texture_ = 0;

  // Laid-out texts, kept while they are drawn (dropped after kTextKeepFrames unused frames).
  struct TextRun {
    const Font* font = nullptr;
    std::string text;
    float font_size = 0, base_font_size = 0, box_w = 0, box_h = 0;
    TextAlign align = TextAlign::Center;
    float fitted = 0;  // the size drawn at
    std::vector<GlyphPlacement> glyphs;
    const FontAtlas* atlas = nullptr;  // the quads below are of this atlas at this version
    uint32_t version = 0;
    std::vector<std::pair<Rect, UvRect>> quads;
    Rect bounds;
    uint64_t used = 0;
  };
  static constexpr uint64_t kTextKeepFrames = 120;
  // Shape triangles, kept by node while what makes them stays the same (compared bit for bit).
  struct ShapeInputs {
    Affine2 transform;
    Rect rect;
    Color color, color2;
    float corner_radius = 0, line_width = 0, pixel = 0;
    uint32_t shape = 0;  // ShapeKind; 32 bits, so the struct has no padding to compare
  };
  struct ShapeEntry {
    ShapeInputs in;
    std::vector<Vec2> points;
    Geometry geometry;
    uint64_t used = 0;
  };
  std::unordered_map<uint64_t, ShapeEntry> shapes_;
  void shape_geometry(const DrawItem& it, float pixel, Geometry& out);
  std::unordered_map<uint64_t, TextRun> texts_;
  uint64_t frame_count_ = 0;
  std::unordered_map<std::string, Font*> frame_fonts_;  // font lookups of this frame, by name

  static constexpr int kPageSize = 1024, kFirstPageHeight = 128;
  struct Page {
    GLuint texture = 0;
    int width = 0, height = 0;
    int shelf_x = 0, shelf_y = 0, shelf_h = 0;
  };
  std::vector<Page> pages_;
  int page_size_ = kPageSize;
  int max_texture_ = 0;
  std::vector<GLuint> own_textures_;  // file pictures too large for a page
  // A file picture and when its file was read (modification time and size), so that init for a
  // later scene (the --watch reload) reads again the files changed since.
  struct FilePicture {
    PictureSlot slot;
    std::tuple<int64_t, int64_t, int64_t> stamp;
  };
  std::unordered_map<std::string, FilePicture> file_pictures_;  // by resolved path
  void forget_changed_pictures();
  struct InfoSlot {
    std::string base_dir, file;  // the PictureInfo this was resolved for
    PictureSlot slot;
  };
  std::unordered_map<const PictureInfo*, InfoSlot> info_slots_;
  std::unordered_set<std::string> failed_pictures_;
  std::unordered_set<GLuint> uploaded_;  // run-time textures
  std::string last_picture_;
  PictureSlot last_slot_;
};

}  // namespace lk
