#include "host/render/gl/gles2_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/io/image/image_decode.h"
#include "host/log.h"
#include "host/render/gl/gl_util.h"
#include "host/scene/scene.h"

namespace lk {

namespace {

// Without a version line both GLSL ES 1.00 (GL ES 2, WebGL 1) and desktop GLSL 1.10 accept these.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_tex, v_uv) * v_color;
}
)";

// Masks only touch the stencil; a mask picture's transparent pixels are left out.
const char* kMaskFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  vec4 c = texture2D(u_tex, v_uv);
  if (c.a < 0.5) discard;
  gl_FragColor = c * v_color;
}
)";

constexpr size_t kMaxBatchVertices = 65535;

// Local units per screen pixel for an item's transform.
float pixel_size(const Affine2& m, float vp_scale) {
  const float s = std::sqrt(std::fabs(m.determinant())) * vp_scale;
  return s > 1e-9f ? 1.f / s : 1.f;
}

// An item that paints every pixel of the frame opaquely: a filled, square-cornered rectangle or
// gradient with opaque colours, unmasked and unrotated, covering the visible canvas.
bool covers_frame(const DrawItem& it, float half_w, float half_h) {
  if (it.kind != DrawKind::Shape || it.mask != 0 || it.corner_radius > 0) return false;
  if (it.shape == ShapeKind::Rect) {
    if (it.line_width > 0 && it.line_width < std::min(std::fabs(it.rect.w), std::fabs(it.rect.h)) * 0.5f) return false;
  } else if (it.shape != ShapeKind::Gradient || it.color2.a < 1) {
    return false;
  }
  if (it.color.a < 1 || it.transform.b != 0 || it.transform.c != 0) return false;
  const Vec2 p0 = it.transform.apply({it.rect.x, it.rect.y});
  const Vec2 p1 = it.transform.apply({it.rect.x + it.rect.w, it.rect.y + it.rect.h});
  return std::min(p0.x, p1.x) <= -half_w && std::max(p0.x, p1.x) >= half_w && std::min(p0.y, p1.y) <= -half_h &&
         std::max(p0.y, p1.y) >= half_h;
}

}  // namespace

std::unique_ptr<Renderer> make_gles2_renderer() { return std::make_unique<Gles2Renderer>(); }

Gles2Renderer::Gles2Renderer() = default;

Gles2Renderer::~Gles2Renderer() {
  if (!ready_) return;
  std::vector<GLuint> textures{white_, dot_, capture_};
  for (auto& [a, t] : atlas_textures_) textures.push_back(t.texture);
  for (auto& [p, t] : file_textures_) textures.push_back(t);
  for (GLuint t : uploaded_) textures.push_back(t);
  for (GLuint t : textures)
    if (t) glDeleteTextures(1, &t);
  glDeleteBuffers(kBufferRing, vbo_);
  glDeleteBuffers(kBufferRing, ibo_);
  glDeleteProgram(program_);
  glDeleteProgram(mask_program_);
}

bool Gles2Renderer::init(Scene& scene) {
  if (ready_) return true;
  program_ = gl::make_program(kVertexShader, kFragmentShader, "sprite");
  mask_program_ = gl::make_program(kVertexShader, kMaskFragmentShader, "mask");
  if (!program_ || !mask_program_) return false;
  proj_ = glGetUniformLocation(program_, "u_proj");
  tex_uniform_ = glGetUniformLocation(program_, "u_tex");
  mask_proj_ = glGetUniformLocation(mask_program_, "u_proj");
  mask_tex_uniform_ = glGetUniformLocation(mask_program_, "u_tex");
  glGenBuffers(kBufferRing, vbo_);
  glGenBuffers(kBufferRing, ibo_);

  white_ = gl::make_texture();
  PixelImage white{1, 1, {255, 255, 255, 255}};
  gl::upload_rgba_premultiplied(white_, white);

  // The default particle: a soft round dot.
  constexpr int kDot = 32;
  PixelImage dot{kDot, kDot, std::vector<uint8_t>(kDot * kDot * 4, 255)};
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      const float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float t = std::clamp(1 - d, 0.f, 1.f);
      dot.rgba[size_t(y * kDot + x) * 4 + 3] = uint8_t(std::lround(t * t * (3 - 2 * t) * 255));
    }
  dot_ = gl::make_texture();
  gl::upload_rgba_premultiplied(dot_, dot);

  GLint stencil_bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  has_stencil_ = stencil_bits >= 8;
  ready_ = glGetError() == GL_NO_ERROR;
  if (!ready_) log_error("GL renderer: set-up failed");
  return ready_;
}

void Gles2Renderer::render(Scene& scene, const RenderTarget& target) {
  build_draw_list(scene, list_);
  draw(scene, list_, target);
}

void Gles2Renderer::use_program(GLuint program, GLint proj_uniform) {
  glUseProgram(program);
  glUniform4fv(proj_uniform, 1, proj_values_);
  glUniform1i(program == program_ ? tex_uniform_ : mask_tex_uniform_, 0);
}

void Gles2Renderer::draw(Scene& scene, const DrawList& list, const RenderTarget& target) {
  stats_ = {};
  if (!ready_ || target.width <= 0 || target.height <= 0) return;
  frame_w_ = target.width;
  frame_h_ = target.height;
  const float vp_scale = scene.viewport().scale();
  proj_values_[0] = 2.f * vp_scale / float(target.width);
  proj_values_[1] = 2.f * vp_scale / float(target.height);
  proj_values_[2] = proj_values_[3] = 0;

  glViewport(0, 0, target.width, target.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xff);
  glClearColor(0, 0, 0, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | (has_stencil_ ? GL_STENCIL_BUFFER_BIT : 0));

  current_texture_ = 0;
  current_mask_ = 0;
  stencil_on_ = false;
  clip_ = false;
  stencil_ref_ = 0;
  last_picture_.clear();
  last_picture_texture_ = 0;
  batch_.clear();
  frame_.clear();
  commands_.clear();
  uploads_.clear();

  // What lies under the last item that paints the whole frame opaquely cannot be seen.
  size_t first = 0;
  const float half_w = float(target.width) * 0.5f / vp_scale, half_h = float(target.height) * 0.5f / vp_scale;
  for (size_t i = list.items.size(); i-- > 0;)
    if (covers_frame(list.items[i], half_w, half_h)) {
      first = i;
      break;
    }
  stats_.hidden_items = int(first);

  for (const DrawItem& it : std::span<const DrawItem>(list.items).subspan(first)) {
    set_mask(scene, list, it.mask);
    switch (it.kind) {
      case DrawKind::Picture:
      case DrawKind::Fill: {
        const GLuint tex = picture_texture(scene, it.name, it.texture);
        if (!tex) break;
        const UvRect uv = uv_for(it, tex);
        if (it.kind == DrawKind::Picture && !clip_) {
          if (prepare(tex, 4)) add_quad(batch_, it.transform, it.rect, uv, pack_premultiplied(it.color));
        } else if (it.kind == DrawKind::Picture) {
          scratch_.clear();
          add_quad(scratch_, it.transform, it.rect, uv, pack_premultiplied(it.color));
          emit(tex, scratch_);
        } else {
          scratch_.clear();
          add_fill(scratch_, it, uv);
          emit(tex, scratch_);
        }
        break;
      }
      case DrawKind::Shape:
        scratch_.clear();
        add_shape(scratch_, it, pixel_size(it.transform, vp_scale));
        emit(solid_texture(scratch_), scratch_);
        break;
      case DrawKind::Text:
        draw_text(scene, it, vp_scale);
        break;
      case DrawKind::Particles: {
        const GLuint tex = it.name.empty() ? dot_ : picture_texture(scene, it.name, 0);
        if (!tex) break;
        scratch_.clear();
        add_particles(scratch_, it, {0, 0, 1, 1});
        emit(tex, scratch_);
        break;
      }
    }
  }
  flush();
  submit();
  glDisable(GL_STENCIL_TEST);
}

// The frame's geometry goes to the GPU in one upload per buffer, then the recorded draws and
// state changes run in order. One upload instead of one per batch matters: a driver may wait
// for earlier draws before it lets a buffer they read be rewritten.
void Gles2Renderer::submit() {
  glActiveTexture(GL_TEXTURE0);
  ring_ = (ring_ + 1) % kBufferRing;
  glBindBuffer(GL_ARRAY_BUFFER, vbo_[ring_]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_[ring_]);
  if (!frame_.indices.empty()) {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame_.vertices.size() * sizeof(Vertex)), frame_.vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame_.indices.size() * sizeof(uint16_t)), frame_.indices.data(),
                 GL_STREAM_DRAW);
  }
  glEnableVertexAttribArray(gl::kPosition);
  glEnableVertexAttribArray(gl::kTexCoord);
  glEnableVertexAttribArray(gl::kColor);
  use_program(program_, proj_);
  GLuint bound = 0;
  bool first = true;
  for (const Command& c : commands_) {
    switch (c.kind) {
      case Command::Draw: {
        if (first || c.texture != bound) glBindTexture(GL_TEXTURE_2D, c.texture);
        bound = c.texture;
        first = false;
        const size_t base = size_t(c.first_vertex) * sizeof(Vertex);
        glVertexAttribPointer(gl::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(base + offsetof(Vertex, pos)));
        glVertexAttribPointer(gl::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(base + offsetof(Vertex, uv)));
        glVertexAttribPointer(gl::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(base + offsetof(Vertex, color)));
        glDrawElements(GL_TRIANGLES, GLsizei(c.index_count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(size_t(c.first_index) * sizeof(uint16_t)));
        break;
      }
      case Command::MaskBegin:
        if (c.clear_stencil) glClear(GL_STENCIL_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, c.ref, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        use_program(mask_program_, mask_proj_);
        break;
      case Command::MaskEnd:
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_EQUAL, c.ref, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        use_program(program_, proj_);
        break;
      case Command::StencilOff:
        glDisable(GL_STENCIL_TEST);
        break;
      case Command::Upload: {
        const Upload& u = uploads_[c.upload];
        gl::upload_coverage(c.texture, u.width, u.height, u.pixels.data());
        bound = c.texture;  // the upload binds it
        break;
      }
    }
  }
}

bool Gles2Renderer::prepare(GLuint texture, size_t vertices) {
  if (vertices > kMaxBatchVertices) return false;
  if (texture != current_texture_ || batch_.vertices.size() + vertices > kMaxBatchVertices) {
    flush();
    current_texture_ = texture;
  }
  return true;
}

void Gles2Renderer::emit(GLuint texture, const Geometry& g) {
  if (g.indices.empty()) return;
  const Geometry* src = &g;
  if (clip_) {
    clipped_.clear();
    clip_to_quad(g, clip_quad_, clipped_);
    if (clipped_.indices.empty()) return;
    src = &clipped_;
  }
  if (prepare(texture, src->vertices.size())) batch_.append(*src);
}

// Untextured geometry samples a solid texel. A glyph atlas has a solid block, so shapes use the
// batch's atlas (or the last atlas drawn from) and join the text around them in one draw.
GLuint Gles2Renderer::solid_texture(Geometry& g) {
  auto solid = atlas_by_texture_.find(current_texture_);
  if (solid == atlas_by_texture_.end()) solid = atlas_by_texture_.find(last_atlas_texture_);
  if (solid == atlas_by_texture_.end()) return white_;
  const AtlasTexture& t = atlas_textures_[solid->second];
  const Vec2 uv{t.solid_u, t.solid_v};
  for (Vertex& v : g.vertices) v.uv = uv;
  return solid->first;
}

void Gles2Renderer::flush() {
  if (batch_.indices.empty()) {
    batch_.clear();
    return;
  }
  // Indices stay relative to the batch's first vertex (the draw points the attributes there).
  Command c;
  c.kind = Command::Draw;
  c.texture = current_texture_;
  c.first_vertex = uint32_t(frame_.vertices.size());
  c.first_index = uint32_t(frame_.indices.size());
  c.index_count = uint32_t(batch_.indices.size());
  commands_.push_back(c);
  frame_.vertices.insert(frame_.vertices.end(), batch_.vertices.begin(), batch_.vertices.end());
  frame_.indices.insert(frame_.indices.end(), batch_.indices.begin(), batch_.indices.end());
  ++stats_.draw_calls;
  stats_.vertices += int(batch_.vertices.size());
  batch_.clear();
}

void Gles2Renderer::set_mask(Scene& scene, const DrawList& list, uint32_t id) {
  if (id == current_mask_) return;
  current_mask_ = id;
  clip_ = false;
  // One plain rectangle (no picture) clips on the CPU: the items' triangles are cut to it, so
  // they stay in the running batch and need no stencil pass.
  const std::span<const uint32_t> members = list.mask_set(id);
  if (members.size() == 1 && list.masks[members[0]].picture.empty() && !list.masks[members[0]].texture) {
    const DrawMask& m = list.masks[members[0]];
    const Rect& r = m.rect;
    clip_quad_[0] = m.transform.apply({r.x, r.y});
    clip_quad_[1] = m.transform.apply({r.x + r.w, r.y});
    clip_quad_[2] = m.transform.apply({r.x + r.w, r.y + r.h});
    clip_quad_[3] = m.transform.apply({r.x, r.y + r.h});
    clip_ = true;
  }
  if (id == 0 || clip_) {
    if (stencil_on_) {
      flush();
      Command c;
      c.kind = Command::StencilOff;
      commands_.push_back(c);
      stencil_on_ = false;
    }
    return;
  }
  flush();
  if (!has_stencil_) {
    if (!stencil_warned_) log_warning("GL renderer: no stencil buffer; sprite masks are ignored");
    stencil_warned_ = true;
    return;
  }
  stencil_on_ = true;
  Command c;
  c.kind = Command::MaskBegin;
  if (++stencil_ref_ > 255) {
    c.clear_stencil = true;
    stencil_ref_ = 1;
  }
  c.ref = stencil_ref_;
  commands_.push_back(c);
  for (uint32_t m : members) {
    const DrawMask& mask = list.masks[m];
    GLuint tex = white_;
    if (!mask.picture.empty() || mask.texture) {
      tex = picture_texture(scene, mask.picture, mask.texture);
      if (!tex) tex = white_;
    }
    if (prepare(tex, 4)) add_quad(batch_, mask.transform, mask.rect, {0, 0, 1, 1}, 0xffffffffu);
  }
  flush();
  ++stats_.stencil_writes;
  c.kind = Command::MaskEnd;
  commands_.push_back(c);
}

UvRect Gles2Renderer::uv_for(const DrawItem& it, GLuint texture) const {
  UvRect uv;
  // A captured frame has GL's bottom-up rows.
  if (texture == capture_ && capture_) std::swap(uv.v0, uv.v1);
  if (it.flip_x) std::swap(uv.u0, uv.u1);
  if (it.flip_y) std::swap(uv.v0, uv.v1);
  return uv;
}

GLuint Gles2Renderer::picture_texture(Scene& scene, std::string_view name, uint32_t runtime) {
  if (runtime) return runtime;
  if (name.empty()) return 0;
  if (name == last_picture_) return last_picture_texture_;
  GLuint tex = 0;
  Resources& res = scene.resources();
  if (PictureInfo* info = res.picture(name)) {
    if (info->texture) {
      tex = info->texture;
    } else if (!info->file.empty()) {
      const std::string path = res.resolve(info->file);
      if (auto it = file_textures_.find(path); it != file_textures_.end()) {
        tex = it->second;
      } else if ((tex = gl::picture_file_texture(path))) {
        file_textures_.emplace(path, tex);
      } else if (!failed_pictures_.count(path)) {
        DecodeResult d = decode_image_file(path);
        if (d.ok()) {
          tex = gl::make_texture();
          gl::upload_rgba_premultiplied(tex, d.image);
          file_textures_.emplace(path, tex);
        } else {
          log_error("picture '" + std::string(name) + "' cannot be loaded from " + path + ": " + d.message);
          failed_pictures_.insert(path);
        }
      }
      info->texture = tex;
    }
  } else if (failed_pictures_.insert("name:" + std::string(name)).second) {
    log_error("picture '" + std::string(name) + "' is not a resource of the scene");
  }
  last_picture_.assign(name.data(), name.size());
  last_picture_texture_ = tex;
  return tex;
}

GLuint Gles2Renderer::atlas_texture(const FontAtlas& atlas) {
  AtlasTexture& t = atlas_textures_[&atlas];
  if (!t.texture) t.texture = gl::make_texture();
  if (t.version != atlas.version()) {
    // Draws recorded so far may use the old pixels or coordinates: if any do, the upload takes its
    // place among the recorded draws, with a copy of the pixels as they are now.
    flush();
    bool drawn_from = false;
    for (const Command& c : commands_) drawn_from = drawn_from || (c.kind == Command::Draw && c.texture == t.texture);
    if (!drawn_from) {
      gl::upload_coverage(t.texture, atlas.width(), atlas.height(),
                          atlas.pixels().data());  // nothing waits for the old pixels
    } else {
      Command c;
      c.kind = Command::Upload;
      c.texture = t.texture;
      c.upload = uint32_t(uploads_.size());
      uploads_.push_back({atlas.width(), atlas.height(), atlas.pixels()});
      commands_.push_back(c);
    }
    t.version = atlas.version();
    t.solid_u = atlas.solid_u();
    t.solid_v = atlas.solid_v();
    atlas_by_texture_[t.texture] = &atlas;
  }
  last_atlas_texture_ = t.texture;
  return t.texture;
}

void Gles2Renderer::draw_text(Scene& scene, const DrawItem& it, float vp_scale) {
  Font* font = fonts_.font(&scene.resources(), it.name);
  if (!font) return;
  const float sy = std::sqrt(it.transform.c * it.transform.c + it.transform.d * it.transform.d);
  // A text scaled up by the player keeps inside its box: it shrinks back toward its own size.
  const float fs = it.base_font_size > 0 && it.font_size > it.base_font_size
                       ? fit_font_size(font, it.text, it.font_size, it.base_font_size, {it.rect.w, it.rect.h})
                       : it.font_size;
  FontAtlas* atlas = fonts_.atlas(*font, fs * sy * vp_scale);
  layout_text(font, it.text, {fs, it.align, {it.rect.w, it.rect.h}}, layout_);
  // Rasterise first: a growing atlas moves the coordinates of glyphs already placed.
  for (const GlyphPlacement& g : layout_.glyphs) atlas->glyph(g.codepoint);
  const GLuint tex = atlas_texture(*atlas);
  const uint32_t color = pack_premultiplied(it.color);
  for (const GlyphPlacement& gp : layout_.glyphs) {
    const AtlasGlyph* g = atlas->glyph(gp.codepoint);
    if (!g || g->empty) continue;
    const Rect box{gp.pen.x + g->x0 * fs, gp.pen.y + g->y0 * fs, (g->x1 - g->x0) * fs, (g->y1 - g->y0) * fs};
    const UvRect uv{g->u0, g->v0, g->u1, g->v1};
    if (clip_) {
      scratch_.clear();
      add_quad(scratch_, it.transform, box, uv, color);
      emit(tex, scratch_);
    } else if (prepare(tex, 4)) {
      add_quad(batch_, it.transform, box, uv, color);
    }
  }
}

uint32_t Gles2Renderer::capture_to_texture(int& width, int& height) {
  if (!ready_ || frame_w_ <= 0 || frame_h_ <= 0) return 0;
  if (!capture_) capture_ = gl::make_texture();
  glBindTexture(GL_TEXTURE_2D, capture_);
  if (capture_w_ != frame_w_ || capture_h_ != frame_h_) {
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, frame_w_, frame_h_, 0);
    capture_w_ = frame_w_;
    capture_h_ = frame_h_;
  } else {
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, frame_w_, frame_h_);
  }
  width = capture_w_;
  height = capture_h_;
  return capture_;
}

bool Gles2Renderer::read_pixels(PixelImage& out) {
  if (!ready_) return false;
  return gl::read_framebuffer(frame_w_, frame_h_, out);
}

uint32_t Gles2Renderer::upload_texture(const PixelImage& image) {
  if (!ready_ || image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
    return 0;
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (image.width > max_size || image.height > max_size) {
    log_error("picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
              " exceeds the GL texture limit");
    return 0;
  }
  const GLuint t = gl::make_texture();
  gl::upload_rgba_premultiplied(t, image);
  uploaded_.insert(t);
  return t;
}

void Gles2Renderer::release_texture(uint32_t id) {
  if (!uploaded_.erase(id)) return;  // only run-time textures are the caller's to release
  glDeleteTextures(1, &id);
}

}  // namespace lk
