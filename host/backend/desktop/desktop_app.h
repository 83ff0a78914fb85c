// The desktop backend's window and frame loop. It owns the SDL window, the GL ES 2 context, the
// renderer, the cursor and the screen capture; the scene and the platform belong to the caller.
//
//   DesktopPlatform platform;               // identity, data folder, services
//   DesktopApp app(platform);
//   if (!app.open(config)) return 1;        // window + GL context + renderer
//   Scene scene(&platform);  ... load ...
//   return app.run(scene);                  // loops until quit; 0 on a clean exit
//
// One loop pass: pump events into the scene's input, set the viewport to the drawable size,
// Scene::frame(dt) with dt clamped to 0.1 s, run the service pumps (HTTP, audio), update the
// cursor, render, finish a requested capture, swap. The loop ends on window close, SIGINT or
// SIGTERM (SDL turns both into a quit event), Platform::quit(), or after `frames` passes.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/backend/desktop/desktop_cursor.h"
#include "host/backend/desktop/desktop_input.h"
#include "host/backend/desktop/gl_driver_preload.h"
#include "host/backend/desktop/gl_program_store.h"
#include "host/input/focus_pause.h"

namespace lk {

class DesktopPlatform;
class DesktopScreenCapture;
class Renderer;
class Scene;

struct DesktopConfig {
  std::string title = "Latchkey";
  int width = 1280, height = 720;  // window size in screen coordinates
  bool fullscreen = false;
  bool vsync = true;
  int frames = 0;                   // > 0: stop after this many frames
  std::string screenshot;           // written as PNG after the last frame (needs frames > 0)
  bool pause_in_background = true;  // hold the game while the window has no focus (FocusPause)
};

// The longest step a frame may take, so a stall (a dragged window, a breakpoint) does not make
// tweens and delayed calls jump.
constexpr float kMaxFrameSeconds = 0.1f;
float clamp_frame_seconds(double seconds);

class DesktopApp {
 public:
  explicit DesktopApp(DesktopPlatform& platform);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Starts SDL's video system (the display connection, input methods) without logging, so a
  // program may call it while another thread loads the game; open() reports a failure. Once.
  // Meanwhile the GL driver is loaded on a thread of its own (GlDriverPreload).
  bool start_video();
  // Opens the window and a GL ES 2 context (a desktop GL context only when ES is unavailable)
  // and creates the renderer. False, with the reason logged, when any of it fails. Where the
  // driver hands out program binaries, the renderer's programs are kept between runs in the
  // user's cache folder (GlProgramStore).
  bool open(const DesktopConfig& config);
  // Runs the first frame's game step (Scene::frame of the first frame's length) ahead of run(),
  // which then draws it as its first frame; events that arrive meanwhile wait for the second.
  // The desktop program calls it on its loading thread while the window opens, so that what
  // the step shows can be prepared meanwhile. Call it at most once, before run().
  void step_first_frame(Scene& scene);
  // Runs the loop for `scene`. 0 after a clean stop; 1 when the renderer cannot start on the
  // scene or a requested screenshot could not be written.
  int run(Scene& scene);

  // Extra work after each Scene::frame (service pumps), given the frame's seconds; in the order added.
  void add_pump(std::function<void(float dt)> fn) { pumps_.push_back(std::move(fn)); }
  // Asked after every frame with the running scene; a different scene it returns runs from the
  // next frame on (live reload). The caller keeps both alive until then.
  void set_scene_source(std::function<Scene*(Scene& running)> fn) { scene_source_ = std::move(fn); }
  void set_title(const std::string& title);
  Renderer* renderer() { return renderer_.get(); }
  SDL_Window* window() { return window_; }
  bool gles() const { return gles_; }

 private:
  void toggle_fullscreen();
  void refresh_sizes(Scene& scene);
  bool start_scene(Scene& scene);

  DesktopPlatform& platform_;
  DesktopConfig config_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool gles_ = true;
  bool sdl_started_ = false;
  GlDriverPreload driver_preload_;
  Scene* stepped_ = nullptr;  // the scene whose first frame step_first_frame() ran
  std::unique_ptr<GlProgramStore> program_store_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<DesktopScreenCapture> capture_;
  DesktopCursor cursor_;
  std::function<Scene*(Scene&)> scene_source_;
  DesktopEventTranslator events_;
  FocusPause focus_;
  std::vector<std::function<void(float)>> pumps_;
  int drawable_w_ = 0, drawable_h_ = 0;
};

}  // namespace lk
