// The GL ES 2 / WebGL 1 renderer.
//
// Everything is drawn as textured triangles in one dynamic vertex buffer with 16-bit indices;
// a batch is flushed when the texture, the mask or the program changes, or at 65535 vertices.
// Blending is premultiplied alpha throughout: pictures are premultiplied on upload, glyph atlases
// are premultiplied white, vertex colours are premultiplied.
// Pictures are loaded on first use from the scene's Resources (decoded by host/io/image) and
// cached by file; a picture that cannot be loaded is logged once and not drawn.
// Masks write their rectangles (or their picture's alpha above 0.5) into the stencil buffer with
// a fresh reference value per mask set, so consecutive sets need no stencil clears; without a
// stencil buffer masked items are drawn unclipped (logged once).
// The frame is cleared to opaque black.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/render/draw_list.h"
#include "host/render/font.h"
#include "host/render/geometry.h"
#include "host/render/renderer.h"
#include "host/render/text_layout.h"

namespace lk {

struct Gles2Stats {
  int draw_calls = 0;
  int vertices = 0;
  int stencil_writes = 0;
  int hidden_items = 0;  // items under one that paints the whole frame, not drawn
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

  const Gles2Stats& stats() const { return stats_; }  // of the last frame
  const DrawList& last_draw_list() const { return list_; }
  FontLibrary& fonts() { return fonts_; }

 private:
  void flush();
  void submit();
  bool prepare(GLuint texture, size_t vertices);
  void emit(GLuint texture, const Geometry& g);
  GLuint solid_texture(Geometry& g);
  void set_mask(Scene& scene, const DrawList& list, uint32_t id);
  void use_program(GLuint program, GLint proj_uniform);
  GLuint picture_texture(Scene& scene, std::string_view name, uint32_t runtime);
  GLuint atlas_texture(const FontAtlas& atlas);
  UvRect uv_for(const DrawItem& item, GLuint texture) const;
  void draw_text(Scene& scene, const DrawItem& item, float vp_scale);

  bool ready_ = false;
  bool has_stencil_ = false;
  bool stencil_warned_ = false;
  GLuint program_ = 0, mask_program_ = 0;
  GLint proj_ = -1, mask_proj_ = -1, tex_uniform_ = -1, mask_tex_uniform_ = -1;
  static constexpr int kBufferRing = 2;  // a frame's buffers are not rewritten by the next frame
  GLuint vbo_[kBufferRing] = {}, ibo_[kBufferRing] = {};
  int ring_ = 0;
  GLuint white_ = 0, dot_ = 0, capture_ = 0;
  int capture_w_ = 0, capture_h_ = 0;
  int frame_w_ = 0, frame_h_ = 0;
  float proj_values_[4] = {1, 1, 0, 0};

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
  std::unordered_map<GLuint, const FontAtlas*> atlas_by_texture_;  // uploaded atlases
  GLuint last_atlas_texture_ = 0;
  std::unordered_map<std::string, GLuint> file_textures_;  // by resolved path
  std::unordered_set<std::string> failed_pictures_;
  std::unordered_set<GLuint> uploaded_;  // run-time textures
  std::string last_picture_;
  GLuint last_picture_texture_ = 0;
};

}  // namespace lk
