// Main-thread CPU per frame on the shipped game's busy views, each in the state of a walkthrough
// shot: the crates board ("view12_crates", the busiest view: the most items and triangles) and the
// lit cellar ("room4_cellar_done", where this row was first measured), against a bare loop drawing 500
// batched textured quads (one texture, one draw call, re-transformed and re-uploaded every frame).
// Both sides clear, draw and glFinish a 1280 x 720 offscreen frame; the game side also runs
// Scene::frame. They alternate in rounds of 60 frames; each round gives one ratio of thread CPU
// time (CLOCK_THREAD_CPUTIME_ID, so the renderer's worker threads and waits do not count).
// --scan renders every shot of the walkthrough instead (no Scene::frame, so the walk is not
// disturbed) and prints its draw items, draw calls and render CPU, to check which view is busiest.
// --no-layer draws every frame whole (the renderer's frame layer off), to see what it saves.
//   bench_desktop_busy_frame [--rounds N] [--game DIR] [--shot NAME]... [--scan] [--no-layer]
#include <GLES2/gl2.h>
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "game/tools/playthrough.h"
#include "host/log.h"
#include "host/render/geometry.h"
#include "host/render/gl/gl_util.h"
#include "host/render/gl/gles2_renderer.h"
#include "host/render/gl/offscreen_gl.h"
#include "host/scene/scene.h"

namespace {

namespace fs = std::filesystem;
// Keep the frame count per round even: each round is split into two halves of kFramesPerRound / 2
// frames per side, so 60 gives 30 + 30, while an odd count would run one frame fewer than the
// per-frame figures divide by.
constexpr int kW = 1280, kH = 720, kFramesPerRound = 60;
// The views measured by default (walkthrough shots); --scan lists every shot's draw figures.
constexpr std::pair<const char*, const char*> kViews[] = {{"room4_cellar_done", "lit cellar"},
                                                          {"view12_crates", "crates board"}};

// CPU time used so far by the calling thread. Only the difference between two readings taken on
// the same thread means anything.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The baseline: 500 textured quads in one batch, the least a 2D frame of this size costs.
struct BareQuads {
  GLuint program = 0, vbo = 0, ibo = 0, texture = 0;
  GLint proj = -1, tex = -1;
  lk::Geometry g;
  float spin = 0;
  // Needs a current GL context, so measure() makes this object only after its offscreen context
  // exists.
  BareQuads() {
    program = lk::gl::make_program(
        "attribute vec2 a_pos; attribute vec2 a_uv; attribute vec4 a_color; varying vec2 v_uv; varying vec4 v_color;"
        "uniform vec4 u_proj; void main() { v_uv = a_uv; v_color = a_color;"
        " gl_Position = vec4(a_pos * u_proj.xy, 0.0, 1.0); }",
        "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform sampler2D u_tex; varying vec2 v_uv; varying vec4 "
        "v_color; void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }",
        "bare quads");
    proj = glGetUniformLocation(program, "u_proj");
    tex = glGetUniformLocation(program, "u_tex");
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // All four channels are 200, alpha included, so the quads are translucent and each one goes
    // through real blending.
    lk::PixelImage img{64, 64, std::vector<uint8_t>(64 * 64 * 4, 200)};
    texture = lk::gl::make_texture();
    lk::gl::upload_rgba_premultiplied(texture, img);
  }
  // Must run while the context is still alive, since it deletes GL objects.
  ~BareQuads() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
  }
  // With `finish` false the frame is only submitted, which lets the dump in measure() time the
  // glFinish separately.
  void frame(bool finish = true) {
    g.clear();
    // A new angle each frame changes the vertices, so the transform and upload work cannot be
    // skipped as unchanged.
    spin += 0.01f;
    for (int i = 0; i < 500; ++i) {
      // A grid of 25 columns and 20 rows around the origin: quad 0 sits at (-600, -330) and quad
      // 499 (column 24, row 19) at (600, 316), inside the 1280 x 720 frame. Adding i to the angle
      // turns each quad differently.
      lk::Affine2 m = lk::Affine2::trs({float(i % 25) * 50 - 600, float(i / 25) * 34 - 330}, spin + float(i), {1, 1});
      lk::add_quad(g, m, {-20, -15, 40, 30}, {}, 0xe0c0c0c0u);
    }
    // This loop shares one context with the game's renderer, which runs in between. Program,
    // texture, buffers, blending and attribute pointers are therefore set again every frame
    // instead of being carried over from the last call.
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    // Scales pixels around the centre to clip space: x = 640 becomes 640 * 2 / 1280 = 1, the right
    // edge.
    glUniform4f(proj, 2.f / kW, 2.f / kH, 0, 0);
    glUniform1i(tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(lk::Vertex)), g.vertices.data(),
                 GL_STREAM_DRAW);
    // Indices are two bytes each, matching GL_UNSIGNED_SHORT in the draw call below; both must
    // change together.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * 2), g.indices.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(lk::gl::kPosition);
    glEnableVertexAttribArray(lk::gl::kTexCoord);
    glEnableVertexAttribArray(lk::gl::kColor);
    glVertexAttribPointer(lk::gl::kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(lk::Vertex),
                          reinterpret_cast<const void*>(offsetof(lk::Vertex, pos)));
    glVertexAttribPointer(lk::gl::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(lk::Vertex),
                          reinterpret_cast<const void*>(offsetof(lk::Vertex, uv)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(lk::gl::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(lk::Vertex),
                          reinterpret_cast<const void*>(offsetof(lk::Vertex, color)));
    glDrawElements(GL_TRIANGLES, GLsizei(g.indices.size()), GL_UNSIGNED_SHORT, nullptr);
    if (finish) glFinish();
  }
};

// An empty LATCHKEY_GAME_DIR counts as unset. The last fallback is a relative path, so it depends
// on the directory the program is started from; --game overrides all of them.
std::string default_game_dir() {
  if (const char* d = std::getenv("LATCHKEY_GAME_DIR"); d && *d) return d;
#ifdef LATCHKEY_SOURCE_DIR
  return std::string(LATCHKEY_SOURCE_DIR) + "/games/demo";
#else
  return "games/demo";
#endif
}

// Looks for the font relative to the executable, not the working directory: a program in
// build/bench looks in build/app/fonts. If the link cannot be read or the file is not there, the
// system default font is used.
std::string font_path() {
  std::error_code ec;
  const fs::path beside =
      fs::read_symlink("/proc/self/exe", ec).parent_path() / ".." / "app" / "fonts" / "DejaVuSans.ttf";
  return !ec && fs::exists(beside, ec) ? beside.lexically_normal().string() : std::string(lk::kSystemDefaultFont);
}

// A non-empty `error` means the measurement never started and the other fields hold their
// defaults. Otherwise `ratios` has one entry per round, and the two times are medians in
// microseconds per frame.
struct Result {
  std::vector<double> ratios;
  double game_us = 0, bare_us = 0;
  int items = 0, draw_calls = 0, stencil_writes = 0, layer_indices = 0, vertices = 0;
  std::string error;
};

// Set by --no-layer while the arguments are read, before measure() or scan_shot() makes a renderer
// and passes it on.
bool g_frame_layer = true;

// Runs inside the walkthrough's shot callback, on the live scene. It moves the game on and leaves
// the viewport at the benchmark's size, so the caller has to end that walkthrough afterwards.
Result measure(lk::Scene& scene, int rounds) {
  Result r;
  // Declared before the renderer and the quads, so it is destroyed after them and their GL
  // clean-up still has a context.
  lk::OffscreenGl gl;
  if (!gl.create(kW, kH, r.error)) return r;
  lk::Gles2Renderer renderer;
  renderer.set_default_font(font_path());
  renderer.set_frame_layer(g_frame_layer);
  if (!renderer.init(scene)) {
    r.error = "the renderer cannot start";
    return r;
  }
  scene.viewport().width = kW;
  scene.viewport().height = kH;
  BareQuads bare;
  // The fixed step advances the game equally per frame however fast the machine is. The glFinish
  // keeps work the driver does on this thread for the frame inside the timed span.
  auto game_frame = [&] {
    scene.frame(1.f / 60.f);
    renderer.render(scene, {kW, kH});
    glFinish();
  };
  for (int i = 0; i < 30; ++i) {  // warm: pictures, glyphs, buffers
    game_frame();
    bare.frame();
  }
  std::vector<double> game_t, bare_t;
  for (int round = 0; round < rounds; ++round) {
    double tg = 0, tb = 0;
    for (int half = 0; half < 2; ++half) {  // ABBA within a round
      // Round 0 runs game, bare, bare, game; round 1 runs bare, game, game, bare. A steady drift
      // in speed, such as the processor warming up, then weighs equally on both sides of a round.
      const bool game_first = (round + half) % 2 == 0;
      for (int side = 0; side < 2; ++side) {
        // True when this turn belongs to the game. In round 0, half 1, game_first is false, so
        // side 0 gives bare and side 1 gives game.
        const bool game = (side == 0) == game_first;
        const double t0 = thread_cpu_seconds();
        for (int f = 0; f < kFramesPerRound / 2; ++f) game ? game_frame() : bare.frame();
        (game ? tg : tb) += thread_cpu_seconds() - t0;
      }
    }
    // Both totals cover the same number of frames, so the count cancels out: 0.12 s against 0.10 s
    // gives 1.2, and the game's time is 0.12 * 1e6 / 60 = 2000 us per frame.
    r.ratios.push_back(tg / tb);
    game_t.push_back(tg * 1e6 / kFramesPerRound);
    bare_t.push_back(tb * 1e6 / kFramesPerRound);
  }
  // Comes after the rounds, so it cannot affect the ratios. It does run the scene further, so with
  // the dump on, the counts read below describe a later frame.
  if (std::getenv("LATCHKEY_BENCH_DUMP")) {  // where a game frame goes
    auto per_frame = [](auto fn) {
      const double t0 = thread_cpu_seconds();
      for (int f = 0; f < 120; ++f) fn();
      return (thread_cpu_seconds() - t0) * 1e6 / 120;
    };
    // Adds voluntary and involuntary switches of this thread, averaged over 120 frames.
    auto switches = [](auto fn) {
      rusage a{}, b{};
      getrusage(RUSAGE_THREAD, &a);
      for (int f = 0; f < 120; ++f) fn();
      getrusage(RUSAGE_THREAD, &b);
      return double(b.ru_nvcsw - a.ru_nvcsw + b.ru_nivcsw - a.ru_nivcsw) / 120;
    };
    std::fprintf(stderr, "context switches per frame: game %.1f, bare %.1f\n", switches(game_frame),
                 switches([&] { bare.frame(); }));
    {
      // Splits a frame into submitting commands and waiting in glFinish. Scene::frame is left out,
      // so the game side draws an unchanged scene here.
      double rec = 0, fin = 0, brec = 0, bfin = 0;
      for (int f = 0; f < 120; ++f) {
        double t0 = thread_cpu_seconds();
        renderer.render(scene, {kW, kH});
        double t1 = thread_cpu_seconds();
        glFinish();
        double t2 = thread_cpu_seconds();
        rec += t1 - t0;
        fin += t2 - t1;
      }
      for (int f = 0; f < 120; ++f) {
        double t0 = thread_cpu_seconds();
        bare.frame(false);
        double t1 = thread_cpu_seconds();
        glFinish();
        double t2 = thread_cpu_seconds();
        brec += t1 - t0;
        bfin += t2 - t1;
      }
      std::fprintf(stderr, "record %.0f us + finish %.0f us; bare record %.0f + finish %.0f us\n", rec / 120 * 1e6,
                   fin / 120 * 1e6, brec / 120 * 1e6, bfin / 120 * 1e6);
    }
    // The four loops below are arguments of one call, so C++ does not fix the order they run in;
    // each is timed on its own. "Finish only" shows what glFinish costs with no new drawing before
    // it.
    lk::DrawList list;
    std::fprintf(stderr, "scene.frame %.0f us, draw list %.0f us, render+finish %.0f us, finish only %.0f us\n",
                 per_frame([&] { scene.frame(1.f / 60.f); }), per_frame([&] { lk::build_draw_list(scene, list); }),
                 per_frame([&] {
                   renderer.render(scene, {kW, kH});
                   glFinish();
                 }),
                 per_frame([&] { glFinish(); }));
  }
  r.game_us = lk::bench::spread(game_t).median;
  r.bare_us = lk::bench::spread(bare_t).median;
  r.items = int(renderer.last_draw_list().items.size());
  if (std::getenv("LATCHKEY_BENCH_DUMP")) {
    // Indexed by the number of the item's DrawKind, so the names must follow that enum's order,
    // and a new kind needs a name here or the lookup runs past the end.
    const char* kinds[] = {"picture", "shape", "text", "fill", "particles"};
    for (const lk::DrawItem& it : renderer.last_draw_list().items) {
      if (it.shape == lk::ShapeKind::Gradient) {
        const lk::Vec2 p0 = it.transform.apply({it.rect.x, it.rect.y});
        const lk::Vec2 p1 = it.transform.apply({it.rect.x + it.rect.w, it.rect.y + it.rect.h});
        std::fprintf(stderr, "gradient r %.2f c2a %.2f b %g c %g  (%.1f,%.1f)-(%.1f,%.1f)\n", it.corner_radius,
                     it.color2.a, it.transform.b, it.transform.c, p0.x, p0.y, p1.x, p1.y);
      }
      // The average scale from the area factor: doubling both axes gives determinant 4 and scale
      // 2. fabs covers mirrored items, whose determinant is negative.
      const float scale = std::sqrt(std::fabs(it.transform.determinant()));
      lk::Geometry g;
      // The last argument is the size of one screen pixel in the item's own units: scale 2 at 50
      // pixels per unit gives 0.01. Items of other kinds add no geometry here and print 0
      // triangles.
      if (it.kind == lk::DrawKind::Shape) lk::add_shape(g, it, 1.f / (scale * scene.viewport().scale()));
      const lk::Vec2 at = it.transform.apply({it.rect.x + it.rect.w / 2, it.rect.y + it.rect.h / 2});
      std::fprintf(
          stderr, "%-9s order %4d mask %u a %.2f shape %d r %.1f line %.1f size %.0fx%.0f at %.0f,%.0f tris %zu %.*s\n",
          kinds[int(it.kind)], it.sorting_order, it.mask, it.color.a, int(it.shape), it.corner_radius * scale,
          it.line_width * scale, it.rect.w * scale, it.rect.h * scale, at.x, at.y, g.indices.size() / 3,
          int(it.name.size()), it.name.data());
    }
  }
  r.draw_calls = renderer.stats().draw_calls;
  r.stencil_writes = renderer.stats().stencil_writes;
  r.layer_indices = renderer.stats().layer_indices;
  r.vertices = renderer.stats().vertices;
  if (std::getenv("LATCHKEY_BENCH_DUMP"))
    std::fprintf(stderr, "vertices %d, hidden items %d\n", renderer.stats().vertices, renderer.stats().hidden_items);
  return r;
}

// Renders the view as it stands (20 frames after 5 warm ones) and prints one line about it.
void scan_shot(lk::Scene& scene, const std::string& name) {
  // Context and renderer are made at the first shot and kept for the rest, which fits a scan
  // because main plays the walkthrough once in that mode.
  static lk::OffscreenGl gl;
  static std::unique_ptr<lk::Gles2Renderer> renderer;
  if (!renderer) {
    std::string why;
    if (!gl.create(kW, kH, why)) {
      std::fprintf(stderr, "no GL context: %s\n", why.c_str());
      std::exit(1);
    }
    renderer = std::make_unique<lk::Gles2Renderer>();
    renderer->set_default_font(font_path());
    renderer->set_frame_layer(g_frame_layer);
    renderer->init(scene);
  }
  // The walkthrough goes on with this scene after the scan, so its viewport size is saved here and
  // put back at the end.
  const int w = scene.viewport().width, h = scene.viewport().height;
  scene.viewport().width = kW;
  scene.viewport().height = kH;
  for (int i = 0; i < 5; ++i) {
    renderer->render(scene, {kW, kH});
    glFinish();
  }
  const double t0 = thread_cpu_seconds();
  for (int i = 0; i < 20; ++i) {
    renderer->render(scene, {kW, kH});
    glFinish();
  }
  const double us = (thread_cpu_seconds() - t0) * 1e6 / 20;
  const lk::Gles2Stats& st = renderer->stats();
  std::printf("%-28s %4zu items %3d draws %5d vertices %2d stencil %3d culled %5d from layer %5.0f us\n", name.c_str(),
              renderer->last_draw_list().items.size(), st.draw_calls, st.vertices, st.stencil_writes, st.culled_items,
              st.layer_indices, us);
  scene.viewport().width = w;
  scene.viewport().height = h;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::string game = default_game_dir();
  std::vector<std::string> shots;
  bool scan = false;
  // Unknown arguments, and a value option with nothing after it, are ignored. A --rounds value
  // that is no number reads as 0 and is raised to 1, so there is at least one ratio.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scan") == 0)
      scan = true;
    else if (std::strcmp(argv[i], "--no-layer") == 0)
      g_frame_layer = false;
    else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && std::strcmp(argv[i], "--game") == 0)
      game = argv[++i];
    else if (i + 1 < argc && std::strcmp(argv[i], "--shot") == 0)
      shots.push_back(argv[++i]);
  }
  if (shots.empty())
    for (const auto& [name, what] : kViews) shots.push_back(name);
  lk::set_log_echo(false);
  std::ifstream in(game + "/walkthrough.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const lk::ParsedWalkthrough walk = lk::parse_walkthrough(text.str(), "walkthrough.txt");
  // `in` is false here if the file could not be opened; parse errors end the program with the same
  // message.
  if (!in || !walk.errors.empty()) {
    std::fprintf(stderr, "no walkthrough in %s\n", game.c_str());
    return 1;
  }
  lk::PlaythroughOptions opt;
  if (scan) {
    // Returning an empty string lets the walkthrough go on to its next shot.
    opt.on_shot = [](lk::Scene& s, const std::string& name) -> std::string {
      scan_shot(s, name);
      return "";
    };
    const lk::PlaythroughResult done = lk::run_playthrough(game, walk, "walkthrough.txt", opt);
    return done.ok ? 0 : 1;
  }
  // Each view is measured on a walkthrough of its own: measuring runs the game on, which the rest
  // of the walkthrough does not expect.
  for (const std::string& shot : shots) {
    Result result;
    bool reached = false;
    // Replaced for each view, because it captures that pass's `result` and `reached` by reference.
    opt.on_shot = [&](lk::Scene& s, const std::string& name) -> std::string {
      if (name != shot) return "";
      reached = true;
      result = measure(s, rounds);
      return "measured";  // stops the walkthrough here
    };
    // The outcome is not checked, since the callback stops the run on purpose; `reached` and
    // `result.error` tell whether the view was measured.
    lk::run_playthrough(game, walk, "walkthrough.txt", opt);
    // One failed view ends the program before the goal rows are printed, including those of views
    // already measured.
    if (!reached || !result.error.empty()) {
      std::fprintf(stderr, "view %s was not measured: %s\n", shot.c_str(),
                   reached ? result.error.c_str() : "shot not reached");
      return 1;
    }
    std::printf(
        "%s: %d draw items, %d draw calls, %d vertices, %d stencil writes, %d indices from the frame layer; per "
        "frame: game %.0f us, bare %.0f us (main-thread CPU, medians of %d rounds)\n",
        shot.c_str(), result.items, result.draw_calls, result.vertices, result.stencil_writes, result.layer_indices,
        result.game_us, result.bare_us, rounds);
    // A shot given with --shot that is not in kViews keeps its own name as the label.
    std::string label = shot;
    for (const auto& [name, what] : kViews)
      if (shot == name) label = what;
    lk::bench::record_goal(
        {"main-thread CPU per frame, " + label, "bare loop drawing 500 batched quads", "x", result.ratios, 1.1, true});
  }
  lk::bench::print_goal_rows();
  return 0;
}
