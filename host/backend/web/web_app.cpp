#include "host/backend/web/web_app.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/backend/desktop/desktop_capture.h"
#include "host/backend/web/web_picture.h"
#include "host/backend/web/web_platform.h"
#include "host/log.h"
#include "host/render/renderer.h"
#include "host/scene/scene.h"
#include "host/services/software_cursor.h"

namespace lk {
namespace {

// The canvas box in CSS pixels and the device pixel ratio: out[0..4] = width, height, left, top, dpr.
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_canvas_box, (const char* selector, double* out), {
  var c = document.querySelector(UTF8ToString(selector));
  var r = c ? c.getBoundingClientRect() : null;
  var i = out >> 3;
  HEAPF64[i] = r ? r.width : 1;
  HEAPF64[i + 1] = r ? r.height : 1;
  HEAPF64[i + 2] = r ? r.left : 0;
  HEAPF64[i + 3] = r ? r.top : 0;
  HEAPF64[i + 4] = window.devicePixelRatio || 1;
});
// clang-format on

// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_first_frame, (), {
  if (typeof Module.onFirstFrame === 'function') Module.onFirstFrame();
});
// clang-format on

EM_BOOL on_context_lost(int, const void*, void*) {
  log_error("the WebGL context was lost; the page must be reloaded");
  return EM_TRUE;
}

}  // namespace

bool map_web_key(const char* key, Key& out) {
  if (!key) return false;
  static const struct {
    const char* name;
    Key key;
  } kKeys[] = {{"Escape", Key::Escape},    {"GoBack", Key::Back}, {"BrowserBack", Key::Back}, {"ArrowLeft", Key::Left},
               {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},  {"ArrowDown", Key::Down},   {"Enter", Key::Enter},
               {" ", Key::Space},          {"Tab", Key::Tab},     {"Shift", Key::Shift},      {"h", Key::ShowHotspots},
               {"H", Key::ShowHotspots}};
  for (const auto& k : kKeys)
    if (std::strcmp(key, k.name) == 0) return out = k.key, true;
  return false;
}

WebApp::WebApp(WebPlatform& platform) : platform_(platform) {}

WebApp::~WebApp() {
  emscripten_cancel_main_loop();
  platform_.set_screenshots(nullptr);
  capture_.reset();
  renderer_.reset();
  if (gl_) emscripten_webgl_destroy_context(gl_);
}

bool WebApp::open(const std::string& canvas_selector) {
  canvas_ = canvas_selector;
  // The canvas gets its size before the context exists: resizing afterwards makes the browser
  // allocate the drawing buffer a second time.
  refresh_size();
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_TRUE;  // sprite masks clip with the stencil buffer
  attrs.antialias = EM_FALSE;
  attrs.preserveDrawingBuffer = EM_FALSE;
  // The renderer uses plain WebGL 1 only; enabling every extension the browser offers costs tens
  // of milliseconds before the first frame.
  attrs.enableExtensionsByDefault = EM_FALSE;
  gl_ = emscripten_webgl_create_context(canvas_.c_str(), &attrs);
  if (gl_ <= 0) {
    log_error("no WebGL 1 context on " + canvas_ + " (error " + std::to_string(int(gl_)) + ")");
    gl_ = 0;
    return false;
  }
  if (emscripten_webgl_make_context_current(gl_) != EMSCRIPTEN_RESULT_SUCCESS) {
    log_error("the WebGL context cannot be made current");
    return false;
  }
  renderer_ = make_gles2_renderer();
  if (!renderer_) {
    log_error("no renderer");
    return false;
  }
  const char* c = canvas_.c_str();
  emscripten_set_mousedown_callback(c, this, EM_TRUE, &WebApp::on_mouse);
  // Moves and the release are taken from the whole window, so a drag that leaves the canvas
  // still ends on the node that got the press.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebApp::on_mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebApp::on_mouse);
  emscripten_set_touchstart_callback(c, this, EM_TRUE, &WebApp::on_touch);
  emscripten_set_touchmove_callback(c, this, EM_TRUE, &WebApp::on_touch);
  emscripten_set_touchend_callback(c, this, EM_TRUE, &WebApp::on_touch);
  emscripten_set_touchcancel_callback(c, this, EM_TRUE, &WebApp::on_touch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebApp::on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebApp::on_key);
  // A hidden page or a window without focus holds the game (FocusPause).
  emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebApp::on_visibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebApp::on_focus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebApp::on_focus);
  emscripten_set_webglcontextlost_callback(c, nullptr, EM_TRUE,
                                           reinterpret_cast<em_webgl_context_callback>(&on_context_lost));
  return true;
}

void WebApp::refresh_size() {
  double box[5] = {1, 1, 0, 0, 1};
  lk_js_canvas_box(canvas_.c_str(), box);
  css_w_ = std::max(1.0, box[0]);
  css_h_ = std::max(1.0, box[1]);
  left_ = box[2];
  top_ = box[3];
  const double dpr = box[4] > 0 ? box[4] : 1;
  const int w = std::max(1, int(std::lround(css_w_ * dpr)));
  const int h = std::max(1, int(std::lround(css_h_ * dpr)));
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(canvas_.c_str(), w, h);
  }
  if (scene_) {
    scene_->viewport().width = width_;
    scene_->viewport().height = height_;
  }
}

Vec2 WebApp::client_to_drawable(double client_x, double client_y) const {
  return {float((client_x - left_) * width_ / css_w_), float((client_y - top_) * height_ / css_h_)};
}

bool WebApp::run(Scene& scene) {
  if (!renderer_) {
    log_error("the canvas is not open");
    return false;
  }
  scene_ = &scene;
  capture_ = std::make_unique<DesktopScreenCapture>(*renderer_, scene);
  platform_.set_screenshots(capture_.get());
  refresh_size();
  if (!renderer_->init(scene)) {
    log_error("the renderer cannot start");
    return false;
  }
  if (!scene.started()) scene.start();
  // The first frame's updates run before anything is drawn, so that every picture it shows is
  // decoded by the browser in one parallel round (see frame()).
  last_time_ = emscripten_get_now();
  emscripten_set_main_loop_arg(&WebApp::frame_thunk, this, 0, EM_FALSE);
  return true;
}

void WebApp::frame_thunk(void* self) { static_cast<WebApp*>(self)->frame(); }

void WebApp::frame_now() {
  if (scene_) frame();
}

void WebApp::frame() {
  if (awaiting_pictures_) return;
  refresh_size();
  const double now = emscripten_get_now();
  double dt = (now - last_time_) / 1000.0;
  last_time_ = now;
  if (!(dt > 0)) dt = 0;
  const float step = focus_.held() ? 0.f : float(std::min(dt, double(kMaxWebFrameSeconds)));
  focus_.frame(*scene_, step);
  update_software_cursor(*scene_);
  for (auto& pump : pumps_) pump(step);
  // The first frame is drawn once the browser has decoded the pictures it shows (those of the
  // started scene and those its own updates open, such as a title opened on the first frame).
  // It is drawn as soon as the last decode has ended, without waiting for the next animation
  // frame; the browser shows it at its next composite.
  if (frames_ == 0 && predecode_shown_pictures(*scene_, [this] {
        awaiting_pictures_ = false;
        frame();
      })) {
    awaiting_pictures_ = true;
    renderer_->prepare(*scene_);  // while the browser decodes
    return;
  }

  const RenderTarget target{width_, height_};
  renderer_->render(*scene_, target);
  capture_->after_render(target);
  if (probe_x_ >= 0) {
    uint8_t px[4] = {0, 0, 0, 0};
    glReadPixels(probe_x_, height_ - 1 - probe_y_, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    probe_result_ = double(px[0]) * 16777216.0 + double(px[1]) * 65536.0 + double(px[2]) * 256.0 + double(px[3]);
    probe_x_ = probe_y_ = -1;
  }
  if (++frames_ == 1) {
    release_unasked_predecodes();
    lk_js_first_frame();
    if (first_frame_) first_frame_();
  }
}

void WebApp::request_probe(int x, int y) {
  probe_result_ = -1;
  probe_x_ = std::clamp(x, 0, std::max(0, width_ - 1));
  probe_y_ = std::clamp(y, 0, std::max(0, height_ - 1));
}

EM_BOOL WebApp::on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto* app = static_cast<WebApp*>(self);
  if (!app->scene_) return EM_FALSE;
  Input& in = app->scene_->input();
  const Vec2 p = app->client_to_drawable(double(e->clientX), double(e->clientY));
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e->button != 0 || app->mouse_down_) return EM_FALSE;
      app->mouse_down_ = true;
      in.pointer_down(p);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (e->button != 0 || !app->mouse_down_) return EM_FALSE;
      app->mouse_down_ = false;
      in.pointer_up(p);
      return EM_FALSE;  // the page keeps its own handling of releases (buttons, overlays)
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      in.pointer_move(p);
      return EM_FALSE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL WebApp::on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto* app = static_cast<WebApp*>(self);
  if (!app->scene_) return EM_FALSE;
  Input& in = app->scene_->input();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const Vec2 p = app->client_to_drawable(double(t.clientX), double(t.clientY));
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (app->touch_down_ && !app->mouse_down_) {
        // A second finger while the first is down is the show-hotspots gesture.
        in.key_down(Key::ShowHotspots);
        in.key_up(Key::ShowHotspots);
        continue;
      }
      if (app->touch_down_ || app->mouse_down_) continue;  // only the first touch is the pointer
      app->touch_down_ = true;
      app->touch_id_ = t.identifier;
      in.pointer_down(p);
    } else if (app->touch_down_ && t.identifier == app->touch_id_) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        in.pointer_move(p);
      } else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        app->touch_down_ = false;  // the browser took the touch (a system gesture)
        in.pointer_cancel();
      } else {
        app->touch_down_ = false;
        in.pointer_up(p);
      }
    }
  }
  // Handled touches suppress the browser's emulated mouse events (a second press) and scrolling.
  return EM_TRUE;
}

void WebApp::focus_changed() {
  const bool away = hidden_ || blurred_;
  // The press held when the page went away ends there (the game hears a cancel); its release may
  // happen in another window and never reach the page, so the next press must not wait for it.
  if (away) mouse_down_ = touch_down_ = false;
  if (scene_) focus_.set_focused(!away, *scene_);
}

EM_BOOL WebApp::on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  auto* app = static_cast<WebApp*>(self);
  app->hidden_ = e->hidden;
  app->focus_changed();
  return EM_FALSE;
}

EM_BOOL WebApp::on_focus(int type, const EmscriptenFocusEvent*, void* self) {
  auto* app = static_cast<WebApp*>(self);
  app->blurred_ = type == EMSCRIPTEN_EVENT_BLUR;
  app->focus_changed();
  return EM_FALSE;
}

EM_BOOL WebApp::on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
  auto* app = static_cast<WebApp*>(self);
  Key k;
  if (!app->scene_ || !map_web_key(e->key, k)) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
    if (!e->repeat) app->scene_->input().key_down(k);
  } else {
    app->scene_->input().key_up(k);
  }
  // The arrows are kept from the page (they would scroll it) and Tab (it would move the page's
  // focus away from the game, whose own focus ring it moves); Enter and Space must still work
  // the page's own buttons.
  return k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down || k == Key::Tab ? EM_TRUE : EM_FALSE;
}

}  // namespace lk
