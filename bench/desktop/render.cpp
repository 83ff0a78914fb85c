// The renderer on a busy frame (2,000 sprites in 20 groups with their own pictures, 200 texts of
// 12 characters) against, in the same run:
// - draw-list build vs a bare walk that only computes the same world transforms;
// - render (build + GL submit) vs a bare GL loop that transforms, uploads and draws the same quads
//   (sprite rectangles and glyph boxes) with a trivial untextured shader in one call.
// "Submit" times stop before glFinish (run untimed after each frame), "Finished" times include it.
// BM_Ratios interleaves the pairs and reports the ratios as counters.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "host/log.h"
#include "host/render/draw_list.h"
#include "host/render/geometry.h"
#include "host/render/gl/gl_util.h"
#include "host/render/gl/gles2_renderer.h"
#include "host/render/gl/offscreen_gl.h"
#include "host/render/text_layout.h"
#include "host/scene/scene.h"

namespace {

// The benchmarks below share one GL context, made on first use, and each builds its own BusyScene,
// whose constructor fills the scene and renders it once before timing begins. BareQuads then takes
// its quad list from that scene's draw list, so it can only be made after a BusyScene. Both need
// the context current for their whole life, which is why NEED_GL comes first in each benchmark.
// The sizes here set the context, the viewport and the projection together.
constexpr int kW = 1280, kH = 720;
constexpr int kSprites = 2000, kTexts = 200;

// The static initialiser runs once, so a failure is remembered as null and its message printed a
// single time. The context is never deleted and stays alive until the process exits.
lk::OffscreenGl* context() {
  static lk::OffscreenGl* gl = [] {
    auto* c = new lk::OffscreenGl;
    std::string why;
    if (!c->create(kW, kH, why)) {
      std::fprintf(stderr, "no GL context: %s\n", why.c_str());
      delete c;
      return static_cast<lk::OffscreenGl*>(nullptr);
    }
    return c;
  }();
  return gl;
}

struct BusyScene {
  lk::Scene scene;
  // Declared after scene, so it is destroyed first, while the scene it was initialised with still
  // exists.
  std::unique_ptr<lk::Gles2Renderer> renderer = std::make_unique<lk::Gles2Renderer>();
  BusyScene() {
    lk::set_log_echo(false);
    renderer->init(scene);
    std::vector<uint32_t> textures;
    for (int t = 0; t < 20; ++t) {
      // One byte value fills all four channels, from 40 for the first picture to 230 for the
      // twentieth; more than 22 pictures would wrap past 255.
      lk::PixelImage img{64, 64, std::vector<uint8_t>(64 * 64 * 4, uint8_t(40 + t * 10))};
      textures.push_back(renderer->upload_texture(img));
    }
    lk::SceneNode& layer = scene.root().add_child("layer");
    layer.local_scale = {100, 100, 1};
    for (int g = 0; g < 20; ++g) {
      lk::SceneNode& room = layer.add_child("Bg" + std::to_string(g));
      for (int i = 0; i < kSprites / 20; ++i) {
        lk::SceneNode& n = room.add_child("obj" + std::to_string(i));
        // A grid of ten columns and ten rows: i = 37 gives (2, 0), which the layer's scale turns
        // into (200, 0).
        n.local_position = {float(i % 10) - 5, float(i / 10) - 3, 0};
        n.local_euler.z = float(i * 7 % 360);
        lk::Sprite& s = n.add_sprite();
        s.texture = textures[size_t(g)];
        s.size = {0.6f, 0.6f};
        // Order and picture both follow g, so sprites with the same picture share one sorting
        // order.
        s.sorting_order = g;
        s.color.a = 0.9f;
      }
    }
    lk::SceneNode& labels = scene.root().add_child("labels");
    for (int i = 0; i < kTexts; ++i) {
      lk::SceneNode& n = labels.add_child("t" + std::to_string(i));
      // The labels are outside the scaled layer, so these are unscaled units: x runs from -600 to
      // 480 and y from -340 to 306.
      n.local_position = {float(i % 10) * 120 - 600, float(i / 10) * 34 - 340, 0};
      lk::Text& t = n.add_text();
      // Counting from 1000 keeps four digits up to 1199, so the labels are all equally long.
      t.text = "Label " + std::to_string(1000 + i) + " ok";
      t.font_size = 24;
      t.sorting_order = 30;
    }
    renderer->render(scene, {kW, kH});  // warm: pictures, glyphs, buffers
    // Waits for the warm-up frame, so its GPU work does not spill into the first timed one.
    glFinish();
  }
};

// Goes depth first, handing each node's world transform down as its children's parent. Summing tx
// gives the products a use, so the compiler cannot drop them.
void walk(const lk::SceneNode& n, const lk::Affine2& parent, float& sink) {
  const lk::Affine2 w = parent * n.local_transform();
  sink += w.tx;
  for (const auto& c : n.children()) walk(*c, w, sink);
}

struct BareQuads {
  GLuint program = 0, vbo = 0, ibo = 0;
  GLint proj = -1;
  std::vector<lk::Vertex> vertices;
  std::vector<uint16_t> indices;
  BareQuads() {
    // frame() feeds a_pos and a_color through the fixed locations kPosition and kColor; only the
    // uniform is looked up by name.
    program = lk::gl::make_program(
        "attribute vec2 a_pos; attribute vec4 a_color; varying vec4 v_color; uniform vec4 u_proj;"
        "void main() { v_color = a_color; gl_Position = vec4(a_pos * u_proj.xy, 0.0, 1.0); }",
        "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color; void main() { gl_FragColor = v_color; }",
        "bare");
    proj = glGetUniformLocation(program, "u_proj");
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  ~BareQuads() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteProgram(program);
  }
  // The same quads the renderer draws: sprite rectangles from the draw list, glyph boxes from
  // the text layout, each frame re-transformed and re-uploaded.
  std::vector<std::pair<lk::Affine2, lk::Rect>> quads;
  // Copies transforms and rectangles once, so later scene changes do not reach the bare loop. A
  // glyph box is an approximation from the font size: 24 gives 12 by 16.8.
  explicit BareQuads(BusyScene& s) : BareQuads() {
    lk::DrawList list;
    lk::build_draw_list(s.scene, list);
    lk::TextLayout layout;
    for (const lk::DrawItem& it : list.items) {
      if (it.kind == lk::DrawKind::Picture) quads.push_back({it.transform, it.rect});
      if (it.kind != lk::DrawKind::Text) continue;
      lk::layout_text(nullptr, it.text, {it.font_size, it.align, {}}, layout);
      for (const lk::GlyphPlacement& g : layout.glyphs)
        quads.push_back({it.transform, {g.pen.x, g.pen.y, it.font_size * 0.5f, it.font_size * 0.7f}});
    }
  }
  void frame() {
    vertices.clear();
    indices.clear();
    for (const auto& [m, r] : quads) {
      // Indices are 16-bit, so at four vertices a quad the list must stay within 16,384 quads, or
      // b wraps and later quads reuse earlier vertices.
      const uint16_t b = uint16_t(vertices.size());
      vertices.push_back({m.apply({r.x, r.y}), {}, 0xe6808080u});
      vertices.push_back({m.apply({r.x + r.w, r.y}), {}, 0xe6808080u});
      vertices.push_back({m.apply({r.x + r.w, r.y + r.h}), {}, 0xe6808080u});
      vertices.push_back({m.apply({r.x, r.y + r.h}), {}, 0xe6808080u});
      // Two triangles share the diagonal from b to b + 2: for b = 4 they are 4, 5, 6 and 4, 6, 7.
      indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
    }
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    // Scales centred pixel coordinates to clip space: x = 640 and y = 360 both become 1.
    glUniform4f(proj, 2.f / kW, 2.f / kH, 0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(lk::Vertex)), vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(lk::gl::kPosition);
    // Array switches are context state shared with the renderer, so each is set here rather than
    // taken as the last draw left it.
    glDisableVertexAttribArray(lk::gl::kTexCoord);
    glEnableVertexAttribArray(lk::gl::kColor);
    // With a buffer bound, the null pointer means offset 0, so the position must stay the first
    // member of lk::Vertex.
    glVertexAttribPointer(lk::gl::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(lk::Vertex), nullptr);
    glVertexAttribPointer(lk::gl::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(lk::Vertex),
                          reinterpret_cast<const void*>(offsetof(lk::Vertex, color)));
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
  }
};

// A macro, because its return has to leave the calling benchmark.
#define NEED_GL(state)                      \
  if (!context()) {                         \
    (state).SkipWithError("no GL context"); \
    return;                                 \
  }

void BM_BareWalk(benchmark::State& state) {
  NEED_GL(state);
  BusyScene s;
  float sink = 0;
  for (auto _ : state) walk(s.scene.root(), {}, sink);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_BareWalk);

// Timing starts at the loop, so building the scene is not counted, though it is repeated whenever
// the library calls the function again with another iteration count.
void BM_BuildDrawList(benchmark::State& state) {
  NEED_GL(state);
  BusyScene s;
  lk::DrawList list;
  for (auto _ : state) lk::build_draw_list(s.scene, list);
  state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_BuildDrawList);

void BM_BareQuadsSubmit(benchmark::State& state) {
  NEED_GL(state);
  BusyScene s;
  BareQuads q(s);
  for (auto _ : state) {
    q.frame();
    // Draining the queue off the clock keeps one frame's GPU work from slowing the next submit.
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareQuadsSubmit);

void BM_RenderSubmit(benchmark::State& state) {
  NEED_GL(state);
  BusyScene s;
  for (auto _ : state) {
    s.renderer->render(s.scene, {kW, kH});
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  // Plain counters are reported as set, not divided by the iterations.
  state.counters["draw_calls"] = s.renderer->stats().draw_calls;
  state.counters["vertices"] = s.renderer->stats().vertices;
}
BENCHMARK(BM_RenderSubmit);

void BM_BareQuadsFinished(benchmark::State& state) {
  NEED_GL(state);
  BusyScene s;
  BareQuads q(s);
  for (auto _ : state) {
    q.frame();
    glFinish();
  }
}
BENCHMARK(BM_BareQuadsFinished);

void BM_RenderFinished(benchmark::State& state) {
  NEED_GL(state);
  BusyScene s;
  for (auto _ : state) {
    s.renderer->render(s.scene, {kW, kH});
    glFinish();
  }
}
BENCHMARK(BM_RenderFinished);

// Interleaved pairs, so both sides of each ratio see the same machine state.
void BM_Ratios(benchmark::State& state) {
  NEED_GL(state);
  using Clock = std::chrono::steady_clock;
  BusyScene s;
  BareQuads q(s);
  lk::DrawList list;
  double walk_t = 0, build_t = 0, bare_t = 0, render_t = 0;
  float sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    walk(s.scene.root(), {}, sink);
    auto t1 = Clock::now();
    lk::build_draw_list(s.scene, list);
    auto t2 = Clock::now();
    q.frame();
    auto t3 = Clock::now();
    // Empties the queue between t3 and t4, a span added to no total, so the renderer does not wait
    // on the bare quads' work.
    glFinish();
    auto t4 = Clock::now();
    s.renderer->render(s.scene, {kW, kH});
    auto t5 = Clock::now();
    glFinish();
    walk_t += std::chrono::duration<double, std::micro>(t1 - t0).count();
    build_t += std::chrono::duration<double, std::micro>(t2 - t1).count();
    bare_t += std::chrono::duration<double, std::micro>(t3 - t2).count();
    render_t += std::chrono::duration<double, std::micro>(t5 - t4).count();
  }
  benchmark::DoNotOptimize(sink);
  const double n = double(state.iterations());
  state.counters["walk_us"] = walk_t / n;
  state.counters["build_us"] = build_t / n;
  // A ratio of totals, so slow iterations weigh more: walks of 10 and 30 with builds of 20 and 90
  // give 2.75, while the mean of the two ratios is 2.5.
  state.counters["build_per_walk"] = build_t / walk_t;
  state.counters["bare_submit_us"] = bare_t / n;
  state.counters["render_submit_us"] = render_t / n;
  state.counters["render_per_bare"] = render_t / bare_t;
}
// The unit affects only the library's own time column, which covers the whole iteration with both
// glFinish calls; the counters are already in microseconds.
BENCHMARK(BM_Ratios)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
