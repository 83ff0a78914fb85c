/*
 * Opens the window, GL context and renderer, then drives a scene frame by frame until something
 * asks it to stop. open() must succeed before run(); start_video() and step_first_frame() are
 * optional head starts whose results open() and run() pick up through sdl_started_ and stepped_.
 * Each pass of run() goes from events through the game step and the pumps to drawing and the swap,
 * and the time it took becomes the next step. start_scene() binds renderer, capture and platform
 * to a scene, both for the first one and for a replacement.
 */
#include "host/backend/desktop/desktop_app.h"

#include <algorithm>
#include <chrono>

#include "host/backend/desktop/desktop_capture.h"
#include "host/backend/desktop/desktop_platform.h"
#include "host/log.h"
#include "host/render/renderer.h"
#include "host/scene/scene.h"
#include "host/services/software_cursor.h"

namespace lk {
namespace {

// Taken during static initialisation, i.e. close to the start of the process.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

// SDL reads these attributes when a window and its context are created, so this must run before
// SDL_CreateWindow. The reset drops what an earlier attempt had set.
void set_context_attributes(bool gles) {
  SDL_GL_ResetAttributes();
  if (gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    // GL 2.1 offers the ES 2 subset the renderer uses.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // sprite masks clip with the stencil buffer
}

}  // namespace

// 0.016 passes unchanged, 0.25 becomes 0.1, and a negative value becomes 0.
float clamp_frame_seconds(double seconds) {
  if (!(seconds > 0)) return 0;  // also catches NaN from a clock that went backwards
  return float(std::min(seconds, double(kMaxFrameSeconds)));
}

DesktopApp::DesktopApp(DesktopPlatform& platform) : platform_(platform) {}

// Order matters: the global program store pointer is cleared while the store still exists, and the
// capture goes before the renderer it refers to. The context, the window and SDL follow, each
// after what depends on it.
DesktopApp::~DesktopApp() {
  if (program_store_) gl::set_program_store(nullptr);
  platform_.set_screenshots(nullptr);
  capture_.reset();
  renderer_.reset();  // GL objects go while the context is still current
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_Quit();
}

// Once it has succeeded, further calls just return true, so open() can call it whether or not the
// program did so earlier.
bool DesktopApp::start_video() {
  // The event system comes first: it opens the session bus library, and a library opening
  // waits while the driver's holds the dynamic linker. The video system's start opens none.
  if (!sdl_started_ && SDL_Init(SDL_INIT_EVENTS) == 0) {
    driver_preload_.start();
    sdl_started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Undoes the event system's start, so a failure leaves neither subsystem running.
    if (!sdl_started_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  return sdl_started_;
}

bool DesktopApp::open(const DesktopConfig& config) {
  config_ = config;
  if (!start_video()) {
    log_error(std::string("SDL cannot start its video system: ") + SDL_GetError());
    return false;
  }
  // The preload is finished before the first window is created, because SDL loads the GL library
  // for a window with SDL_WINDOW_OPENGL.
  driver_preload_.finish();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  // Tries ES 2 first, then desktop GL. Only a failed context leads to the second attempt; a failed
  // window ends open() at once.
  for (bool gles : {true, false}) {
    set_context_attributes(gles);
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                               config.height, flags);
    if (!window_) {
      log_error(std::string("SDL cannot open a window: ") + SDL_GetError());
      return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (gl_) {
      gles_ = gles;
      break;
    }
    log_warning(std::string(gles ? "no OpenGL ES 2 context (" : "no OpenGL 2.1 context (") + SDL_GetError() + ")" +
                (gles ? "; trying desktop OpenGL" : ""));
    // The window was created with the attributes of the failed attempt, so the next attempt needs
    // a new one.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (!gl_) {
    log_error("no usable GL context");
    return false;
  }
  // Not fatal: the program runs on without vsync.
  if (SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) != 0)
    log_info(std::string("the swap interval cannot be set (") + SDL_GetError() + "); frames are not paced");

  // The driver's identity strings go to the store along with its folder. They can only be queried
  // now that a context is current, and a null string is skipped. The store is registered before
  // the renderer is made, so it is in place for the programs the renderer builds.
  if (gles_ && GlProgramStore::supported()) {
    std::string driver;
    for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION})
      if (const GLubyte* s = glGetString(name)) driver += std::string(reinterpret_cast<const char*>(s)) + "\n";
    program_store_ = std::make_unique<GlProgramStore>(default_program_store_dir(), driver, SDL_GL_GetProcAddress);
    gl::set_program_store(program_store_.get());
  }
  renderer_ = make_gles2_renderer();
  if (!renderer_) {
    log_error("no renderer");
    return false;
  }
  return true;
}

void DesktopApp::set_title(const std::string& title) {
  config_.title = title;
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void DesktopApp::toggle_fullscreen() {
  // The mode is read from the window itself, so no separate flag can disagree with it. A failed
  // switch leaves only a warning.
  const bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    log_warning(std::string("cannot switch fullscreen: ") + SDL_GetError());
}

// Window size is in screen coordinates and drawable size in pixels; on a high-density display a
// 1280x720 window may have a 2560x1440 drawable. The event translator gets both, while the scene
// and the render target use pixels. Called on each pass, so a resize needs no event of its own.
void DesktopApp::refresh_sizes(Scene& scene) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
  if (drawable_w_ <= 0 || drawable_h_ <= 0) {  // minimised: keep a valid viewport
    drawable_w_ = std::max(1, ww);
    drawable_h_ = std::max(1, wh);
  }
  events_.set_sizes(ww, wh, drawable_w_, drawable_h_);
  scene.viewport().width = drawable_w_;
  scene.viewport().height = drawable_h_;
}

// The viewport is set before the renderer's init and the scene's start, so both already find the
// real size. A scene that has been started, for instance by step_first_frame(), is not started
// again.
bool DesktopApp::start_scene(Scene& scene) {
  capture_ = std::make_unique<DesktopScreenCapture>(*renderer_, scene);
  platform_.set_screenshots(capture_.get());
  refresh_sizes(scene);
  if (!renderer_->init(scene)) {
    log_error("the renderer cannot start");
    return false;
  }
  if (!scene.started()) scene.start();
  return true;
}

// Touches neither the window nor the renderer. The step of 1/60 s equals the initial dt in run(),
// so the first frame has the same length whichever of the two steps it.
void DesktopApp::step_first_frame(Scene& scene) {
  if (!scene.started()) scene.start();
  focus_.frame(scene, clamp_frame_seconds(1.0 / 60.0));
  stepped_ = &scene;
}

int DesktopApp::run(Scene& first) {
  Scene* current = &first;
  if (!window_ || !renderer_) {
    log_error("the window is not open");
    return 1;
  }
  if (!start_scene(first)) return 1;

  int exit_code = 0;
  bool shot_written = false;
  const double ticks_per_second = double(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  double dt = 1.0 / 60.0;
  // Frames count from 1, so with config_.frames at 3 the third pass is the last.
  for (int frame = 1;; ++frame) {
    Scene& scene = *current;
    bool quit = false;
    SDL_Event e;
    // The queue is drained completely even after a quit event; the quit is acted on below, before
    // the scene is stepped or drawn again.
    while (SDL_PollEvent(&e)) {
      switch (events_.handle(e, scene.input())) {
        case DesktopEventTranslator::Action::Quit:
          quit = true;
          break;
        case DesktopEventTranslator::Action::ToggleFullscreen:
          toggle_fullscreen();
          break;
        case DesktopEventTranslator::Action::FocusLost:
          // Only losing focus depends on the setting; regaining it is always passed on.
          if (config_.pause_in_background) focus_.set_focused(false, scene);
          break;
        case DesktopEventTranslator::Action::FocusGained:
          focus_.set_focused(true, scene);
          break;
        default:
          break;
      }
    }
    if (quit || platform_.quit_requested()) break;
    refresh_sizes(scene);

    // While the game is held, frame and pumps still run, but with a step of zero.
    const float step = focus_.held() ? 0.f : clamp_frame_seconds(dt);
    // The step is skipped only for the very scene that was stepped ahead; any other scene gets its
    // normal first step.
    if (frame == 1 && stepped_ == &scene)
      stepped_ = nullptr;  // this frame's step already ran
    else
      focus_.frame(scene, step);
    for (auto& pump : pumps_) pump(step);
    cursor_.update(scene.cursor(), scene.resources());
    update_software_cursor(scene);

    const RenderTarget target{drawable_w_, drawable_h_};
    renderer_->render(scene, target);
    capture_->after_render(target);
    const bool last_frame = config_.frames > 0 && frame >= config_.frames;
    // Read back before the swap, after which the back buffer's contents are undefined. A failure
    // sets the exit code but lets this last pass finish.
    if (last_frame && !config_.screenshot.empty()) {
      PixelImage image;
      if (!renderer_->read_pixels(image)) {
        log_error("screenshot: the frame cannot be read back");
        exit_code = 1;
      } else if (!write_png_file(config_.screenshot, image)) {
        exit_code = 1;
      } else {
        shot_written = true;
        log_info("screenshot written: " + config_.screenshot + " (" + std::to_string(image.width) + "x" +
                 std::to_string(image.height) + ")");
      }
    }
    SDL_GL_SwapWindow(window_);
    if (frame == 1) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - process_start);
      log_info("first frame presented " + std::to_string(ms.count()) + " ms after start");
    }
    // Also catches a quit requested during this pass, by the game step or a pump, without starting
    // another one.
    if (last_frame || platform_.quit_requested()) break;
    // A new scene from the source (live reload) takes over from the next frame.
    if (scene_source_)
      if (Scene* next = scene_source_(scene); next && next != current) {
        // The new scene gets its own capture and renderer setup here. Null or the running scene
        // means no change.
        if (!start_scene(*next)) return 1;
        current = next;
      }

    // In the background the window is still redrawn (it may be uncovered), but rarely.
    if (focus_.held()) SDL_Delay(50);
    const Uint64 now = SDL_GetPerformanceCounter();
    // Covers the whole pass, including the swap, the background delay and the start of a new
    // scene; clamp_frame_seconds() limits what the game sees of it. At 10,000,000 ticks per
    // second, 166,667 ticks are about 0.0167 s.
    dt = double(now - last) / ticks_per_second;
    last = now;
  }
  // The capture refers to a scene that the caller owns and may destroy before this object, so the
  // platform must not keep pointing to it.
  platform_.set_screenshots(nullptr);
  if (!config_.screenshot.empty() && !shot_written && exit_code == 0) {
    // The run ended (a quit, the window closed) before the frame that is written.
    log_error("screenshot: not written: the run ended before frame " + std::to_string(config_.frames));
    exit_code = 1;
  }
  return exit_code;
}

}  // namespace lk
