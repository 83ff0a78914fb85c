#include "host/render/gl/gles2_renderer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <tuple>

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

// Texture coordinates address texels of a 1024-pixel page: highp where the fragment stage has it.
const char* kFragmentShader = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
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
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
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

// Whether an unrotated rectangle covers the frame (half sizes in world units).
bool rect_covers(const Affine2& m, const Rect& r, float half_w, float half_h) {
  if (m.b != 0 || m.c != 0) return false;
  const Vec2 p0 = m.apply({r.x, r.y});
  const Vec2 p1 = m.apply({r.x + r.w, r.y + r.h});
  return std::min(p0.x, p1.x) <= -half_w && std::max(p0.x, p1.x) >= half_w && std::min(p0.y, p1.y) <= -half_h &&
         std::max(p0.y, p1.y) >= half_h;
}

uint64_t mix_hash(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }

uint64_t float_bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The part of an item's rectangle and texture coordinates that shows `visible` (fractions of the
// picture from its top left), following the item's flips.
void cut_to_visible(const DrawItem& it, const UvRect& visible, Rect& r, UvRect& uv) {
  float t0 = visible.u0, t1 = visible.u1, s0 = visible.v0, s1 = visible.v1;  // t across, s down
  if (it.flip_x) std::tie(t0, t1) = std::pair{1 - visible.u1, 1 - visible.u0};
  if (it.flip_y) std::tie(s0, s1) = std::pair{1 - visible.v1, 1 - visible.v0};
  const UvRect full = uv;
  uv.u0 = full.u0 + (full.u1 - full.u0) * t0;
  uv.u1 = full.u0 + (full.u1 - full.u0) * t1;
  uv.v0 = full.v0 + (full.v1 - full.v0) * s0;
  uv.v1 = full.v0 + (full.v1 - full.v0) * s1;
  const Rect whole = r;
  r.x = whole.x + whole.w * t0;
  r.w = whole.w * (t1 - t0);
  r.y = whole.y + whole.h * (1 - s1);
  r.h = whole.h * (s1 - s0);
}

}  // namespace

std::unique_ptr<Renderer> make_gles2_renderer() { return std::make_unique<Gles2Renderer>(); }

namespace {
void shown_fonts(const SceneNode& node, std::vector<std::string_view>& out) {
  if (!node.active_in_hierarchy()) return;
  if (const Text* t = node.text(); t && !t->text.empty() && std::find(out.begin(), out.end(), t->font) == out.end())
    out.push_back(t->font);
  for (const auto& child : node.children()) shown_fonts(*child, out);
}
}  // namespace

// The font library keeps what it loaded (or failed to load), so the draw finds it ready.
void Gles2Renderer::prepare(Scene& scene) {
  std::vector<std::string_view> names;
  shown_fonts(scene.root(), names);
  for (std::string_view name : names) fonts_.font(&scene.resources(), name);
}

Gles2Renderer::Gles2Renderer() = default;

Gles2Renderer::~Gles2Renderer() {
  if (!ready_) return;
  std::vector<GLuint> textures{white_, dot_, capture_};
  for (auto& [a, t] : atlas_textures_) textures.push_back(t.texture);
  for (const Page& p : pages_) textures.push_back(p.texture);
  textures.insert(textures.end(), own_textures_.begin(), own_textures_.end());
  for (GLuint t : uploaded_) textures.push_back(t);
  textures.push_back(layer_.texture);
  for (GLuint t : textures)
    if (t) glDeleteTextures(1, &t);
  glDeleteBuffers(kBufferRing, vbo_);
  glDeleteBuffers(kBufferRing, ibo_);
  glDeleteProgram(program_);
  glDeleteProgram(mask_program_);
}

bool Gles2Renderer::init(Scene& scene) {
  if (ready_) {
    forget_changed_pictures();
    return true;
  }
  // The mask program waits for the first mask (mask_program): many screens have none, and
  // the first frame then compiles one program.
  program_ = gl::make_program(kVertexShader, kFragmentShader, "sprite");
  if (!program_) return false;
  proj_ = glGetUniformLocation(program_, "u_proj");
  tex_uniform_ = glGetUniformLocation(program_, "u_tex");
  glGenBuffers(kBufferRing, vbo_);
  glGenBuffers(kBufferRing, ibo_);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_);
  page_size_ = std::min(kPageSize, max_texture_);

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

// An item that paints every pixel of the frame opaquely: a filled, square-cornered rectangle or
// gradient with opaque colours, or an opaque picture drawn opaquely, unmasked and unrotated,
// covering the visible canvas.
bool Gles2Renderer::covers_frame(Scene& scene, const DrawItem& it) {
  if (it.mask != 0 || it.color.a < 1) return false;
  if (it.kind == DrawKind::Picture) {
    if (!rect_covers(it.transform, it.rect, view_hw_, view_hh_)) return false;
    const PictureSlot slot = picture_slot(scene, it.name, it.texture);
    return slot.texture && slot.opaque;
  }
  if (it.kind != DrawKind::Shape || it.corner_radius > 0) return false;
  if (it.shape == ShapeKind::Rect) {
    if (it.line_width > 0 && it.line_width < std::min(std::fabs(it.rect.w), std::fabs(it.rect.h)) * 0.5f) return false;
  } else if (it.shape != ShapeKind::Gradient || it.color2.a < 1) {
    return false;
  }
  return rect_covers(it.transform, it.rect, view_hw_, view_hh_);
}

// Whether the bounds of `points` reach into the view.
template <typename Points, typename Pos>
bool Gles2Renderer::bounds_in_view(const Points& points, Pos pos) const {
  float x0 = pos(points[0]).x, x1 = x0, y0 = pos(points[0]).y, y1 = y0;
  for (const auto& q : points) {
    const Vec2 v = pos(q);
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  return x1 >= -view_hw_ && x0 <= view_hw_ && y1 >= -view_hh_ && y0 <= view_hh_;
}

bool Gles2Renderer::visible(const Affine2& m, const Rect& r) const {
  const Vec2 p[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x + r.w, r.y + r.h}),
                     m.apply({r.x, r.y + r.h})};
  return bounds_in_view(p, [](const Vec2& q) { return q; });
}

bool Gles2Renderer::visible(const Geometry& g) const {
  return !g.vertices.empty() && bounds_in_view(g.vertices, [](const Vertex& v) { return v.pos; });
}

void Gles2Renderer::draw(Scene& scene, const DrawList& list, const RenderTarget& target) {
  stats_ = {};
  stats_.texture_pages = int(pages_.size());
  if (!ready_ || target.width <= 0 || target.height <= 0) return;
  frame_w_ = target.width;
  frame_h_ = target.height;
  const float vp_scale = scene.viewport().scale();
  proj_values_[0] = 2.f * vp_scale / float(target.width);
  proj_values_[1] = 2.f * vp_scale / float(target.height);
  proj_values_[2] = proj_values_[3] = 0;
  view_hw_ = float(target.width) * 0.5f / vp_scale;
  view_hh_ = float(target.height) * 0.5f / vp_scale;
  ++frame_count_;
  frame_fonts_.clear();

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
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // no stencil buffer: no effect

  current_texture_ = 0;
  current_mask_ = 0;
  stencil_on_ = false;
  clip_ = false;
  stencil_ref_ = 0;
  last_picture_.clear();
  last_slot_ = {};
  batch_.clear();
  frame_.clear();
  commands_.clear();
  uploads_.clear();

  // What lies under the last item that paints the whole frame opaquely cannot be seen.
  size_t first = 0;
  for (size_t i = list.items.size(); i-- > 0;)
    if (covers_frame(scene, list.items[i])) {
      first = i;
      break;
    }
  stats_.hidden_items = int(first);

  for (const DrawItem& it : std::span<const DrawItem>(list.items).subspan(first)) {
    // A fully transparent item leaves every pixel as it is (premultiplied blending adds nothing).
    if (it.kind != DrawKind::Particles && !(it.color.a > 0) &&
        !(it.kind == DrawKind::Shape && it.shape == ShapeKind::Gradient && it.color2.a > 0)) {
      ++stats_.culled_items;
      continue;
    }
    set_mask(scene, list, it.mask);
    switch (it.kind) {
      case DrawKind::Picture:
      case DrawKind::Fill: {
        // Off the frame: not drawn, and not even loaded until it comes into view.
        if (!visible(it.transform, it.rect)) {
          ++stats_.culled_items;
          break;
        }
        const PictureSlot slot = picture_slot(scene, it.name, it.texture);
        if (!slot.texture) break;
        UvRect uv = uv_for(it, slot);
        if (it.kind == DrawKind::Picture) {
          Rect r = it.rect;
          cut_to_visible(it, slot.visible, r, uv);
          if (slot.visible.u1 <= slot.visible.u0 || slot.visible.v1 <= slot.visible.v0 || !visible(it.transform, r)) {
            ++stats_.culled_items;
            break;
          }
          if (!clip_) {
            if (prepare(slot.texture, 4)) add_quad(batch_, it.transform, r, uv, pack_premultiplied(it.color));
          } else {
            scratch_.clear();
            add_quad(scratch_, it.transform, r, uv, pack_premultiplied(it.color));
            emit(slot.texture, scratch_);
          }
        } else {
          scratch_.clear();
          add_fill(scratch_, it, uv);
          emit(slot.texture, scratch_);
        }
        break;
      }
      case DrawKind::Shape:
        shape_geometry(it, pixel_size(it.transform, vp_scale), scratch_);
        emit(solid_texture(scratch_), scratch_);
        break;
      case DrawKind::Text:
        draw_text(scene, it, vp_scale);
        break;
      case DrawKind::Particles: {
        PictureSlot slot{dot_};
        if (!it.name.empty()) slot = picture_slot(scene, it.name, 0);
        if (!slot.texture) break;
        scratch_.clear();
        add_particles(scratch_, it, slot.uv);
        emit(slot.texture, scratch_);
        break;
      }
    }
  }
  flush();
  submit();
  glDisable(GL_STENCIL_TEST);
  stats_.texture_pages = int(pages_.size());
  if (frame_count_ % kTextKeepFrames == 0) {
    const auto unused = [&](const auto& entry) { return entry.second.used + kTextKeepFrames < frame_count_; };
    std::erase_if(texts_, unused);
    std::erase_if(shapes_, unused);
  }
}

void Gles2Renderer::shape_geometry(const DrawItem& it, float pixel, Geometry& out) {
  ShapeInputs in;
  in.transform = it.transform;
  in.rect = it.rect;
  in.color = it.color;
  in.color2 = it.color2;
  in.corner_radius = it.corner_radius;
  in.line_width = it.line_width;
  in.pixel = pixel;
  in.shape = uint32_t(it.shape);
  static_assert(sizeof(ShapeInputs) == 22 * sizeof(float), "compared bit for bit: no padding");
  ShapeEntry& e = shapes_[(uint64_t(it.node.index) << 32) | it.node.gen];
  const bool same = e.used != 0 && std::memcmp(&e.in, &in, sizeof in) == 0 && e.points.size() == it.points.size() &&
                    std::equal(e.points.begin(), e.points.end(), it.points.begin());
  if (!same || e.used == frame_count_) {  // the same node twice in a frame: not kept
    e.in = in;
    e.points.assign(it.points.begin(), it.points.end());
    e.geometry.clear();
    add_shape(e.geometry, it, pixel);
  }
  e.used = frame_count_;
  out.vertices.assign(e.geometry.vertices.begin(), e.geometry.vertices.end());
  out.indices.assign(e.geometry.indices.begin(), e.geometry.indices.end());
}

// How many of this frame's indices, taken through its draws in order, draw the same triangles with
// the same textures as the last frame's did. Only draws before the first state change count, and
// none from the captured frame (its pixels change under the same texture).
size_t Gles2Renderer::common_prefix() const {
  const size_t nv = std::min(frame_.vertices.size(), prev_vertices_.size());
  size_t same_v = 0;
  while (same_v < nv && std::memcmp(&frame_.vertices[same_v], &prev_vertices_[same_v], sizeof(Vertex)) == 0) ++same_v;
  const size_t ni = std::min(frame_.indices.size(), prev_indices_.size());
  size_t same_i = 0;
  while (same_i < ni && frame_.indices[same_i] == prev_indices_[same_i]) ++same_i;
  size_t total = 0;
  for (size_t k = 0; k < std::min(commands_.size(), prev_commands_.size()); ++k) {
    const Command& a = commands_[k];
    const Command& b = prev_commands_[k];
    if (a.kind != Command::Draw || b.kind != Command::Draw || a.texture != b.texture || a.texture == capture_ ||
        a.first_vertex != b.first_vertex || a.first_index != b.first_index)
      break;
    uint32_t t = 0;
    const uint32_t n = std::min(a.index_count, b.index_count);
    while (t + 3 <= n && a.first_index + t + 3 <= same_i) {
      const uint16_t* idx = &frame_.indices[a.first_index + t];
      if (a.first_vertex + std::max({idx[0], idx[1], idx[2]}) >= same_v) break;
      t += 3;
    }
    total += t;
    if (t != a.index_count || a.index_count != b.index_count) break;
  }
  return total;
}

void Gles2Renderer::draw_range(const Command& c, uint32_t offset, uint32_t count, GLuint& bound) {
  if (count == 0) return;
  if (c.texture != bound) glBindTexture(GL_TEXTURE_2D, c.texture);
  bound = c.texture;
  const size_t base = size_t(c.first_vertex) * sizeof(Vertex);
  glVertexAttribPointer(gl::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, pos)));
  glVertexAttribPointer(gl::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, uv)));
  glVertexAttribPointer(gl::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, color)));
  glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(size_t(c.first_index + offset) * sizeof(uint16_t)));
  ++stats_.gl_draws;
}

// Runs the recorded commands from the frame's index position `from` (through the draws in order)
// to `to`; state changes run when the range reaches them.
void Gles2Renderer::run_commands(size_t from, size_t to) {
  GLuint bound = 0;
  glBindTexture(GL_TEXTURE_2D, 0);
  size_t pos = 0;
  for (const Command& c : commands_) {
    if (pos >= to) break;
    if (c.kind == Command::Draw) {
      const size_t end = pos + c.index_count;
      if (end > from) {
        const size_t begin = std::max(pos, from);
        draw_range(c, uint32_t(begin - pos), uint32_t(std::min(end, to) - begin), bound);
      }
      pos = end;
      continue;
    }
    if (pos < from) continue;  // before the range: only draws can be there (see common_prefix)
    switch (c.kind) {
      case Command::Draw:
        break;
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

bool Gles2Renderer::ensure_layer() {
  if (layer_.texture && layer_.width == frame_w_ && layer_.height == frame_h_) return true;
  if (!layer_.texture) layer_.texture = gl::make_texture();
  glBindTexture(GL_TEXTURE_2D, layer_.texture);
  // Copied texel for pixel: nearest sampling keeps the values exact. RGB: a frame without alpha can
  // be copied too, and the frame's alpha is opaque everywhere anyway (cleared opaque, then blended).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, frame_w_, frame_h_, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  layer_.width = frame_w_;
  layer_.height = frame_h_;
  return true;
}

// The frame's geometry goes to the GPU in one upload per buffer, then the recorded draws and
// state changes run in order. One upload instead of one per batch matters: a driver may wait
// for earlier draws before it lets a buffer they read be rewritten.
// The start of the frame that has stayed the same for three frames is drawn once into the frame
// layer (a texture of the frame's size) and from then on copied from it, while it stays the same;
// the rest is drawn over it. Both start from the same cleared frame and blend the same triangles
// in the same order, so the pixels are the same; a still view then costs one quad.
void Gles2Renderer::submit() {
  glActiveTexture(GL_TEXTURE0);
  const bool same_target = prev_w_ == frame_w_ && prev_h_ == frame_h_ &&
                           std::equal(std::begin(proj_values_), std::end(proj_values_), prev_proj_);
  const size_t common = layer_enabled_ && same_target ? common_prefix() : 0;
  const size_t stable = std::min(common, prev_common_);
  prev_common_ = common;
  size_t layer = layer_.indices && common >= layer_.indices ? layer_.indices : 0;
  bool build = false;
  if (stable >= kLayerMinIndices && stable >= layer + kLayerMinIndices && ensure_layer()) {
    layer = stable;
    build = true;
  }
  layer_.indices = layer;
  const size_t scene_vertices = frame_.vertices.size();
  Command blit;
  if (layer && !build) {
    blit.texture = layer_.texture;
    blit.first_vertex = uint32_t(frame_.vertices.size());
    blit.first_index = uint32_t(frame_.indices.size());
    blit.index_count = 6;
    const uint16_t b = 0;
    frame_.vertices.push_back({{-view_hw_, -view_hh_}, {0, 0}, 0xffffffffu});
    frame_.vertices.push_back({{view_hw_, -view_hh_}, {1, 0}, 0xffffffffu});
    frame_.vertices.push_back({{view_hw_, view_hh_}, {1, 1}, 0xffffffffu});
    frame_.vertices.push_back({{-view_hw_, view_hh_}, {0, 1}, 0xffffffffu});
    frame_.indices.insert(frame_.indices.end(),
                          {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
  }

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
  if (build) {
    // The start is drawn as usual, then copied into the layer.
    run_commands(0, layer);
    glBindTexture(GL_TEXTURE_2D, layer_.texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, frame_w_, frame_h_);
    ++stats_.layer_builds;
  } else if (layer) {
    // Opaque texels over an opaque frame: blending leaves them as they are.
    GLuint bound = 0;
    draw_range(blit, 0, 6, bound);
    stats_.layer_indices = int(layer);
  }
  run_commands(layer, SIZE_MAX);

  frame_.vertices.resize(scene_vertices);
  frame_.indices.resize(frame_.indices.size() - (layer && !build ? 6 : 0));
  prev_vertices_.swap(frame_.vertices);
  prev_indices_.swap(frame_.indices);
  prev_commands_.swap(commands_);
  std::copy(std::begin(proj_values_), std::end(proj_values_), prev_proj_);
  prev_w_ = frame_w_;
  prev_h_ = frame_h_;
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
  if (!visible(g)) {
    ++stats_.culled_items;
    return;
  }
  const Geometry* src = &g;
  if (clip_) {
    clipped_.clear();
    clip_to_quad(g, clip_quad_, clipped_);
    if (clipped_.indices.empty()) return;
    src = &clipped_;
  }
  if (prepare(texture, src->vertices.size())) batch_.append(*src);
}

// Untextured geometry samples a solid texel. Glyph atlases and picture pages have a solid block,
// so shapes use the batch's texture (or the last such texture drawn from) and join the text or
// pictures around them in one draw.
GLuint Gles2Renderer::solid_texture(Geometry& g) {
  auto solid = solid_uv_.find(current_texture_);
  if (solid == solid_uv_.end()) solid = solid_uv_.find(last_solid_texture_);
  if (solid == solid_uv_.end()) return white_;
  for (Vertex& v : g.vertices) v.uv = solid->second;
  last_solid_texture_ = solid->first;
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
  if (!has_stencil() || !mask_program()) {
    if (!stencil_warned_)
      log_warning(std::string("GL renderer: ") + (has_stencil() ? "no mask program" : "no stencil buffer") +
                  "; sprite masks are ignored");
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
    PictureSlot slot{white_};
    if (!mask.picture.empty() || mask.texture) {
      slot = picture_slot(scene, mask.picture, mask.texture);
      if (!slot.texture) slot = {white_};
    }
    if (prepare(slot.texture, 4)) add_quad(batch_, mask.transform, mask.rect, slot.uv, 0xffffffffu);
  }
  flush();
  ++stats_.stencil_writes;
  c.kind = Command::MaskEnd;
  commands_.push_back(c);
}

// Made when a mask is first drawn: many screens have none, and a program costs the driver
// memory from the first frame on.
bool Gles2Renderer::mask_program() {
  if (!mask_program_ && !mask_program_failed_) {
    mask_program_ = gl::make_program(kVertexShader, kMaskFragmentShader, "mask");
    mask_program_failed_ = !mask_program_;
    if (mask_program_) {
      mask_proj_ = glGetUniformLocation(mask_program_, "u_proj");
      mask_tex_uniform_ = glGetUniformLocation(mask_program_, "u_tex");
    }
  }
  return mask_program_ != 0;
}

// Asked when a mask first needs the stencil, not at start-up: on Mesa's software renderer the
// query before the first frame made the driver set up the window's buffers early and cost
// about 2 MB more at that frame.
bool Gles2Renderer::has_stencil() {
  if (stencil_bits_ < 0) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    stencil_bits_ = bits;
  }
  return stencil_bits_ >= 8;
}

UvRect Gles2Renderer::uv_for(const DrawItem& it, const PictureSlot& slot) const {
  UvRect uv = slot.uv;
  // A captured frame has GL's bottom-up rows.
  if (slot.texture == capture_ && capture_) std::swap(uv.v0, uv.v1);
  if (it.flip_x) std::swap(uv.u0, uv.u1);
  if (it.flip_y) std::swap(uv.v0, uv.v1);
  return uv;
}

namespace {
std::tuple<int64_t, int64_t, int64_t> file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {-1, -1, -1};
  return {int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_size)};
}
}  // namespace

// A later scene of the same run (the --watch reload) sees the pictures as they are now: a file
// changed since it was read is read again (the page space it held stays unused), and files that
// were missing or broken are tried again.
void Gles2Renderer::forget_changed_pictures() {
  std::erase_if(file_pictures_, [](const auto& entry) { return entry.second.stamp != file_stamp(entry.first); });
  failed_pictures_.clear();
  info_slots_.clear();
  last_picture_.clear();
  last_slot_ = {};
}

Gles2Renderer::PictureSlot Gles2Renderer::picture_slot(Scene& scene, std::string_view name, uint32_t runtime) {
  if (runtime) return {runtime};
  if (name.empty()) return {};
  if (name == last_picture_) return last_slot_;
  PictureSlot slot;
  Resources& res = scene.resources();
  if (PictureInfo* info = res.picture(name)) {
    if (info->texture) {
      slot.texture = info->texture;  // a run-time picture
    } else if (!info->file.empty()) {
      InfoSlot& known = info_slots_[info];
      if (known.file != info->file || known.base_dir != res.base_dir) {
        const std::string path = res.resolve(info->file);
        if (auto it = file_pictures_.find(path); it != file_pictures_.end()) {
          known.slot = it->second.slot;
        } else if (!failed_pictures_.count(path)) {
          known.slot = load_picture(path, name);
          if (known.slot.texture)
            file_pictures_.emplace(path, FilePicture{known.slot, file_stamp(path)});
          else
            failed_pictures_.insert(path);
        } else {
          known.slot = {};
        }
        known.file = info->file;
        known.base_dir = res.base_dir;
      }
      slot = known.slot;
    }
  } else if (failed_pictures_.insert("name:" + std::string(name)).second) {
    log_error("picture '" + std::string(name) + "' is not a resource of the scene");
  }
  last_picture_.assign(name.data(), name.size());
  last_slot_ = slot;
  return slot;
}

Gles2Renderer::PictureSlot Gles2Renderer::load_picture(const std::string& path, std::string_view name) {
  // A texture the platform made ahead (the browser decoded it) keeps its own texture; its pixels
  // are not read back, so it counts as not opaque and visible throughout.
  if (GLuint ahead = gl::picture_file_texture(path)) {
    own_textures_.push_back(ahead);
    PictureSlot slot;
    slot.texture = ahead;
    slot.visible = {0, 0, 1, 1};
    return slot;
  }
  DecodeResult d = decode_image_file(path);
  if (!d.ok()) {
    log_error("picture '" + std::string(name) + "' cannot be loaded from " + path + ": " + d.message);
    return {};
  }
  const PixelImage& img = d.image;
  const int w = img.width, h = img.height;
  PictureSlot slot;
  // The bounds of the pixels with any coverage, one texel wider on each side (linear filtering
  // reaches half a texel beyond them), as fractions of the picture. A row whose pixels are all
  // opaque (the AND of its pixels keeps every alpha bit) is covered end to end; other rows are
  // searched from both ends for their first pixel with coverage.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  slot.opaque = true;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = img.rgba.data() + size_t(y) * size_t(w) * 4;
    uint32_t all = 0xffffffffu;
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      std::memcpy(&px, row + size_t(x) * 4, 4);
      all &= px;
    }
    uint8_t all_bytes[4];
    std::memcpy(all_bytes, &all, 4);
    int left = 0, right = w - 1;
    if (all_bytes[3] != 255) {
      slot.opaque = false;
      while (left < w && row[size_t(left) * 4 + 3] == 0) ++left;
      if (left == w) continue;
      while (row[size_t(right) * 4 + 3] == 0) --right;
    }
    x0 = std::min(x0, left), x1 = std::max(x1, right);
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) {
    slot.visible = {0, 0, 0, 0};  // nothing shows
  } else {
    slot.visible = {float(std::max(x0 - 1, 0)) / float(w), float(std::max(y0 - 1, 0)) / float(h),
                    float(std::min(x1 + 2, w)) / float(w), float(std::min(y1 + 2, h)) / float(h)};
    if (slot.visible.u0 == 0 && slot.visible.v0 == 0) {  // keep exact edges where nothing is cut
      if (x1 + 2 >= w) slot.visible.u1 = 1;
      if (y1 + 2 >= h) slot.visible.v1 = 1;
    }
  }
  if (slot.visible.u1 >= 1 - 0.5f / float(w)) slot.visible.u1 = 1;
  if (slot.visible.v1 >= 1 - 0.5f / float(h)) slot.visible.v1 = 1;

  int px = 0, py = 0, page_w = 0, page_h = 0;
  if (w + 2 <= page_size_ / 2 && h + 2 <= page_size_ / 2 &&
      place_in_page(w + 2, h + 2, slot.texture, px, py, page_w, page_h)) {
    // Premultiplied, with the edge pixels repeated one pixel outward.
    const int pw = w + 2, ph = h + 2;
    std::vector<uint8_t> pixels(size_t(pw) * size_t(ph) * 4);
    for (int y = 0; y < ph; ++y) {
      const uint8_t* src = img.rgba.data() + size_t(std::clamp(y - 1, 0, h - 1)) * size_t(w) * 4;
      uint8_t* dst = pixels.data() + size_t(y) * size_t(pw) * 4;
      for (int x = 0; x < pw; ++x) {
        gl::premultiply_pixel(src + size_t(std::clamp(x - 1, 0, w - 1)) * 4, dst);
        dst += 4;
      }
    }
    glBindTexture(GL_TEXTURE_2D, slot.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, px, py, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const float su = 1.f / float(page_w), sv = 1.f / float(page_h);
    slot.uv = {float(px + 1) * su, float(py + 1) * sv, float(px + 1 + w) * su, float(py + 1 + h) * sv};
  } else {
    slot.texture = gl::make_texture();
    gl::upload_rgba_premultiplied(slot.texture, img, slot.opaque);
    own_textures_.push_back(slot.texture);
  }
  return slot;
}

// Shelf packing: rows of the tallest piece placed so far, a new page when none has room. A new
// page starts with a solid block (6 x 6, sampled at its centre) for untextured shapes. The first
// page is an eighth of the others (1024 x 128): the first screens show few pictures, and a page's
// memory is taken whole when it is made.
bool Gles2Renderer::place_in_page(int w, int h, GLuint& texture, int& x, int& y, int& page_w, int& page_h) {
  auto fits = [&](Page& p) {
    if (w > p.width || h > p.height) return false;
    if (p.shelf_x + w > p.width) {
      p.shelf_y += p.shelf_h;
      p.shelf_x = 0;
      p.shelf_h = 0;
    }
    if (p.shelf_y + h > p.height) return false;
    x = p.shelf_x;
    y = p.shelf_y;
    p.shelf_x += w;
    p.shelf_h = std::max(p.shelf_h, h);
    texture = p.texture;
    page_w = p.width;
    page_h = p.height;
    return true;
  };
  // Only the last page is filled: earlier ones were left because a piece did not fit, and their
  // shelves are closed.
  if (!pages_.empty() && fits(pages_.back())) return true;
  Page page;
  page.width = page_size_;
  page.height = pages_.empty() ? std::min(kFirstPageHeight, page_size_) : page_size_;
  page.texture = gl::make_texture();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, page.width, page.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &page.texture);
    return false;
  }
  constexpr int kSolid = 6;
  const std::vector<uint8_t> white(kSolid * kSolid * 4, 255);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSolid, kSolid, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  page.shelf_x = kSolid;
  page.shelf_h = kSolid;
  pages_.push_back(page);
  solid_uv_[page.texture] = {kSolid * 0.5f / float(page.width), kSolid * 0.5f / float(page.height)};
  return fits(pages_.back()) || place_in_page(w, h, texture, x, y, page_w, page_h);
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
    solid_uv_[t.texture] = {t.solid_u, t.solid_v};
  }
  last_solid_texture_ = t.texture;
  return t.texture;
}

void Gles2Renderer::draw_text(Scene& scene, const DrawItem& it, float vp_scale) {
  auto known_font = frame_fonts_.find(std::string(it.name));
  if (known_font == frame_fonts_.end())
    known_font = frame_fonts_.emplace(std::string(it.name), fonts_.font(&scene.resources(), it.name)).first;
  Font* font = known_font->second;
  if (!font) return;

  uint64_t key = std::hash<std::string_view>{}(it.text);
  key = mix_hash(key, reinterpret_cast<uintptr_t>(font));
  for (float f : {it.font_size, it.base_font_size, it.rect.w, it.rect.h}) key = mix_hash(key, float_bits(f));
  key = mix_hash(key, uint64_t(it.align));
  TextRun& run = texts_[key];
  if (run.font != font || run.text != it.text || run.font_size != it.font_size ||
      run.base_font_size != it.base_font_size || run.box_w != it.rect.w || run.box_h != it.rect.h ||
      run.align != it.align || run.fitted == 0) {
    run = {font, std::string(it.text), it.font_size, it.base_font_size, it.rect.w, it.rect.h, it.align};
    // A text keeps inside its box: scaled up by the player it shrinks back toward its own size,
    // and one too long for the box at its own size shrinks below it.
    run.fitted = it.base_font_size > 0
                     ? fit_font_size(font, it.text, it.font_size, it.base_font_size, {it.rect.w, it.rect.h})
                     : it.font_size;
    layout_text(font, it.text, {run.fitted, it.align, {it.rect.w, it.rect.h}}, layout_);
    run.glyphs = layout_.glyphs;
  }
  run.used = frame_count_;
  const float fs = run.fitted;
  const float sy = std::sqrt(it.transform.c * it.transform.c + it.transform.d * it.transform.d);
  FontAtlas* atlas = fonts_.atlas(*font, fs * sy * vp_scale);
  if (run.atlas != atlas || run.version != atlas->version()) {
    // Rasterise first: a growing atlas moves the coordinates of glyphs already placed.
    for (const GlyphPlacement& g : run.glyphs) atlas->glyph(g.codepoint);
    run.quads.clear();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const GlyphPlacement& gp : run.glyphs) {
      const AtlasGlyph* g = atlas->glyph(gp.codepoint);
      if (!g || g->empty) continue;
      const Rect box{gp.pen.x + g->x0 * fs, gp.pen.y + g->y0 * fs, (g->x1 - g->x0) * fs, (g->y1 - g->y0) * fs};
      if (run.quads.empty()) x0 = box.x, y0 = box.y, x1 = box.x + box.w, y1 = box.y + box.h;
      x0 = std::min(x0, box.x), x1 = std::max(x1, box.x + box.w);
      y0 = std::min(y0, box.y), y1 = std::max(y1, box.y + box.h);
      run.quads.push_back({box, {g->u0, g->v0, g->u1, g->v1}});
    }
    run.bounds = {x0, y0, x1 - x0, y1 - y0};
    run.atlas = atlas;
    run.version = atlas->version();
  }
  if (run.quads.empty()) return;
  if (!visible(it.transform, run.bounds)) {
    ++stats_.culled_items;
    return;
  }
  const GLuint tex = atlas_texture(*atlas);
  const uint32_t color = pack_premultiplied(it.color);
  for (const auto& [box, uv] : run.quads) {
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
  // The id may come back for other pixels: nothing drawn so far may be reused.
  layer_.indices = 0;
  prev_commands_.clear();
  prev_common_ = 0;
}

}  // namespace lk
