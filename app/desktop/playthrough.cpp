// `latchkey playthrough GAME_DIR WALKTHROUGH`: plays a game headless from a walkthrough file
// (format: game/tools/playthrough.h) and reports the first failed step with its line.
#include "game/tools/playthrough.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/desktop/commands.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "host/render/gl/gles2_renderer.h"
#include "host/render/gl/offscreen_gl.h"
#include "host/scene/scene.h"
#include "host/services/screen_capture.h"

namespace {

// Renders the scene at each "shot" step into DIR/NAME.png through an offscreen GL context, at
// the given window size (1280 x 720 by default; 720 x 1280 shows a phone held upright).
class ShotWriter {
 public:
  ShotWriter(std::string dir, int width, int height) : dir_(std::move(dir)), width_(width), height_(height) {}

  std::string shoot(lk::Scene& scene, const std::string& name) {
    if (!gl_) {
      gl_ = std::make_unique<lk::OffscreenGl>();
      std::string why;
      if (!gl_->create(width_, height_, why)) return "no offscreen GL context: " + why;
      std::error_code ec;
      std::filesystem::create_directories(dir_, ec);
    }
    // A restart makes a new scene; the renderer's resources belong to the old one.
    if (&scene != scene_) {
      renderer_ = std::make_unique<lk::Gles2Renderer>();
      std::error_code ec;
      const auto font = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "fonts" / "DejaVuSans.ttf";
      if (!ec && std::filesystem::exists(font, ec)) renderer_->set_default_font(font.string());
      if (!renderer_->init(scene)) return "the renderer cannot start on the scene";
      scene_ = &scene;
    }
    scene.viewport().width = width_;
    scene.viewport().height = height_;
    renderer_->render(scene, {width_, height_});
    lk::PixelImage img;
    if (!renderer_->read_pixels(img)) return "cannot read the frame back";
    const std::string path = dir_ + "/" + name + ".png";
    if (!lk::write_png_file(path, img)) return "cannot write " + path;
    return "";
  }

 private:
  std::string dir_;
  int width_, height_;
  std::unique_ptr<lk::OffscreenGl> gl_;
  std::unique_ptr<lk::Gles2Renderer> renderer_;
  lk::Scene* scene_ = nullptr;
};

constexpr const char* kUsage =
    "usage: latchkey playthrough GAME_DIR WALKTHROUGH [--verbose] [--android|--web] [--shots DIR [--shot-size WxH]]\n"
    "                            [--step SECONDS | --fps N] [--data-dir DIR] [--keys]\n";

int run_playthrough_command(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool verbose = false, shot_size_given = false;
  std::string shots;
  int shot_w = 1280, shot_h = 720;
  lk::PlaythroughOptions opt;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--verbose")
      verbose = true;
    else if (args[i] == "--android")
      opt.platform = lk::PlatformId::Android;
    else if (args[i] == "--web")
      opt.platform = lk::PlatformId::WebPage;
    else if (args[i] == "--shots" && i + 1 < args.size())
      shots = args[++i];
    else if (args[i] == "--shot-size" && i + 1 < args.size()) {
      if (std::sscanf(args[++i].c_str(), "%dx%d", &shot_w, &shot_h) != 2 || shot_w < 16 || shot_h < 16 ||
          shot_w > 4096 || shot_h > 4096) {
        std::fputs("latchkey playthrough: --shot-size wants WIDTHxHEIGHT (16 ... 4096), e.g. 720x1280\n", stderr);
        return 2;
      }
      shot_size_given = true;
    } else if (args[i] == "--keys")
      opt.keys_only = true;
    else if (args[i] == "--data-dir" && i + 1 < args.size())
      opt.data_dir = args[++i];
    else if ((args[i] == "--step" || args[i] == "--fps") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      char* end = nullptr;
      const double x = std::strtod(v.c_str(), &end);
      const bool fps = args[i - 1] == "--fps";
      // 1 ... 1000 frames per second, either way round.
      const double step = fps ? 1.0 / x : x;
      if (end != v.c_str() + v.size() || !(step >= 0.001 && step <= 1.0)) {
        std::fprintf(stderr, "latchkey playthrough: %s %s: give %s\n", args[i - 1].c_str(), v.c_str(),
                     fps ? "1 ... 1000 frames per second" : "a step of 0.001 ... 1 seconds");
        return 2;
      }
      opt.step_seconds = float(step);
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "latchkey playthrough: unknown option %s\n%s", args[i].c_str(), kUsage);
      return 2;
    } else
      files.push_back(args[i]);
  }
  if (shot_size_given && shots.empty()) {
    // A size for pictures that are never written is a mistake in the command, not a choice.
    std::fputs("latchkey playthrough: --shot-size needs --shots DIR\n", stderr);
    return 2;
  }
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // A folder opens as a stream that reads nothing, which would pass as a walkthrough of no steps.
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(files[1], ec)) in.open(files[1], std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "latchkey playthrough: cannot read %s\n", files[1].c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  const lk::ParsedWalkthrough walk = lk::parse_walkthrough(text.str(), files[1]);
  for (const std::string& e : walk.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!walk.errors.empty()) return 2;
  if (walk.steps.empty()) {
    std::fprintf(stderr, "%s: no steps (a walkthrough that does nothing proves nothing)\n", files[1].c_str());
    return 2;
  }
  lk::set_log_echo(verbose);
  if (verbose)
    opt.on_step = [](const lk::WalkStep& s) {
      std::string line = s.verb;
      for (const std::string& a : s.args) line += " " + a;
      std::fprintf(stderr, "-- %d: %s\n", s.line, line.c_str());
    };
  std::unique_ptr<ShotWriter> writer;
  if (!shots.empty()) {
    writer = std::make_unique<ShotWriter>(shots, shot_w, shot_h);
    opt.on_shot = [w = writer.get()](lk::Scene& s, const std::string& name) { return w->shoot(s, name); };
    // The whole run sees the window size of the shots: the canvas fit (and what it puts on
    // screen) follows the window from the first frame, not only from the first shot.
    opt.on_start = [shot_w, shot_h](lk::HeadlessHost& h) {
      h.scene().viewport().width = shot_w;
      h.scene().viewport().height = shot_h;
    };
  }
  const lk::PlaythroughResult r = lk::run_playthrough(files[0], walk, files[1], opt);
  lk::set_log_echo(true);
  if (!r.ok) {
    std::fprintf(stderr, "FAILED %s\n", r.failure.c_str());
    return 1;
  }
  std::printf("playthrough passed: %d steps of %s\n", r.steps_run, files[1].c_str());
  return 0;
}

const lk::CommandRegistrar playthrough_command{{"playthrough",
                                                "GAME_DIR WALKTHROUGH [--shots DIR] [--step S|--fps N] "
                                                "[--data-dir DIR] [--keys] [--android|--web] [--verbose]",
                                                "play a game headless from a walkthrough and check it (--shots: "
                                                "a PNG per shot step)",
                                                run_playthrough_command}};

}  // namespace
