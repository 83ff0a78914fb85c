// The web backend's canvas and frame loop. It owns the WebGL 1 context on the page's canvas, the
// renderer, the screen capture and the input callbacks; the scene and the platform belong to the
// caller and must outlive the app (the program keeps all three for the life of the page).
//
//   WebPlatform platform;
//   WebApp app(platform);
//   if (!app.open("#canvas")) ...;     // WebGL 1 context + renderer + input callbacks
//   app.run(scene);                    // hands the frame function to the browser and returns
//
// One browser frame: size the canvas to its CSS size times devicePixelRatio, Scene::frame(dt)
// with dt clamped to 0.1 s, the service pumps, render, a requested capture, a requested pixel
// probe. The mouse (press on the canvas, move and release anywhere in the window) and the first
// touch on the canvas become the primary pointer in drawable pixels; Escape and the arrow keys
// reach the scene.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/input/focus_pause.h"
#include "host/input/input.h"

namespace lk {

class WebPlatform;
class DesktopScreenCapture;
class Renderer;
class Scene;

constexpr float kMaxWebFrameSeconds = 0.1f;
// The scene key for a KeyboardEvent.key value; false for keys the scene does not use.
bool map_web_key(const char* key, Key& out);

class WebApp {
 public:
  explicit WebApp(WebPlatform& platform);
  ~WebApp();
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  // Creates the WebGL 1 context (stencil on: sprite masks) and the renderer and registers the
  // input callbacks. False, with the reason logged, when any of it fails.
  bool open(const std::string& canvas_selector);
  // Starts the browser's loop for `scene`. False when the renderer cannot start on the scene.
  bool run(Scene& scene);

  void add_pump(std::function<void(float dt)> fn) { pumps_.push_back(std::move(fn)); }
  // Runs after the first frame was drawn, once.
  void on_first_frame(std::function<void()> fn) { first_frame_ = std::move(fn); }
  // Runs a frame now instead of at the next animation frame. After run(), the first one's
  // updates start its picture decodes sooner, and a first frame with nothing to wait for is
  // drawn at once.
  void frame_now();
  Renderer* renderer() { return renderer_.get(); }
  uint64_t frames() const { return frames_; }
  // Drawable pixels per CSS pixel of the canvas (the device pixel ratio as applied).
  double drawable_per_css() const { return css_w_ > 0 ? width_ / css_w_ : 1; }

  // Reads one pixel of the next drawn frame at drawable pixel (x, y), origin top-left; tests
  // read the result with probe_result() (-1 while none is ready).
  void request_probe(int x, int y);
  double probe_result() const { return probe_result_; }

 private:
  static void frame_thunk(void* self);
  void frame();
  void refresh_size();
  Vec2 client_to_drawable(double client_x, double client_y) const;
  static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL on_visibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
  static EM_BOOL on_focus(int type, const EmscriptenFocusEvent* e, void* self);
  // The page was hidden or lost focus, or came back: hold or resume the game.
  void focus_changed();

  WebPlatform& platform_;
  Scene* scene_ = nullptr;
  std::string canvas_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<DesktopScreenCapture> capture_;
  std::vector<std::function<void(float)>> pumps_;
  std::function<void()> first_frame_;
  int width_ = 0, height_ = 0;                         // drawable pixels (0 until sized)
  double css_w_ = 1, css_h_ = 1, left_ = 0, top_ = 0;  // canvas box in CSS pixels
  FocusPause focus_;
  bool hidden_ = false, blurred_ = false;
  bool awaiting_pictures_ = false;  // the first frame waits for the browser's picture decodes
  bool mouse_down_ = false;
  bool touch_down_ = false;
  long touch_id_ = 0;
  double last_time_ = 0;
  uint64_t frames_ = 0;
  int probe_x_ = -1, probe_y_ = -1;
  double probe_result_ = -1;
};

}  // namespace lk
