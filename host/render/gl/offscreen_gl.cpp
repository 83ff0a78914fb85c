/*
 * Makes a GL ES 2 context current without a visible window, trying two backends in turn. Each
 * backend struct owns its handles and frees them in its destructor, so a create() that fails
 * halfway needs no cleanup code of its own. OffscreenGl::create() destroys a failed EGL attempt
 * before it starts SDL; the backend that succeeds is held by the object, which keeps its context
 * alive. If neither works, the two reasons are joined into one message.
 */
#include "host/render/gl/offscreen_gl.h"

// A desktop tool: the web build has its canvas context and no SDL2 or EGL.
#ifndef __EMSCRIPTEN__

#include <SDL.h>

#if __has_include(<EGL/egl.h>)
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define LK_HAVE_EGL 1
#endif

namespace lk {

#ifdef LK_HAVE_EGL
struct OffscreenGl::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  ~Egl() {
    if (display == EGL_NO_DISPLAY) return;
    // Unbound first, because EGL puts off destroying a context or surface for as long as it is
    // current on a thread.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    eglTerminate(display);
  }
  bool create(int w, int h, std::string& why) {
    // An extension function need not be exported by the EGL library, so it is looked up at run
    // time. The error returns below use the comma operator: `why` is assigned, then false is
    // returned.
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return why = "EGL has no eglGetPlatformDisplayEXT", false;
    display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
      // Reset because initialization may be what failed; the destructor then returns early and
      // does not unbind or terminate on this display.
      display = EGL_NO_DISPLAY;
      return why = "no surfaceless EGL display", false;
    }
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_STENCIL_SIZE,
                                     8,
                                     EGL_NONE};
    EGLConfig config;
    EGLint n = 0;
    if (!eglChooseConfig(display, config_attribs, &config, 1, &n) || n < 1) return why = "no EGL pbuffer config", false;
    // eglCreateContext makes a context for the currently bound API, so this has to come before it.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint ctx_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, ctx_attribs);
    if (context == EGL_NO_CONTEXT) return why = "no EGL GL ES 2 context", false;
    const EGLint pb_attribs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pb_attribs);
    if (surface == EGL_NO_SURFACE) return why = "no EGL pbuffer", false;
    if (!eglMakeCurrent(display, surface, surface, context)) return why = "eglMakeCurrent failed", false;
    return true;
  }
};
#else
// Always fails, which sends OffscreenGl::create() on to SDL with this reason kept for the joined
// message.
struct OffscreenGl::Egl {
  bool create(int, int, std::string& why) { return why = "built without EGL", false; }
};
#endif

struct OffscreenGl::Sdl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool started = false;
  // Runs in reverse order of creation. `started` keeps a failed SDL_InitSubSystem from being
  // paired with a quit, which would upset SDL's count of video users.
  ~Sdl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool create(int w, int h, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return why = std::string("SDL video: ") + SDL_GetError(), false;
    started = true;
    // The attributes must be set before SDL_CreateWindow, since the window's pixel format is
    // chosen from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("offscreen", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return why = std::string("SDL window: ") + SDL_GetError(), false;
    context = SDL_GL_CreateContext(window);
    if (!context) return why = std::string("SDL GL context: ") + SDL_GetError(), false;
    // On success the right side is not evaluated, so `why` stays as it was.
    return SDL_GL_MakeCurrent(window, context) == 0 || (why = "SDL_GL_MakeCurrent failed", false);
  }
};

// Defaulted here rather than in the header, because unique_ptr needs the complete Egl and Sdl
// types to delete them.
OffscreenGl::OffscreenGl() = default;
OffscreenGl::~OffscreenGl() = default;

bool OffscreenGl::create(int width, int height, std::string& why) {
  width_ = width;
  height_ = height;
  std::string egl_why;
  egl_ = std::make_unique<Egl>();
  if (egl_->create(width, height, egl_why)) {
    kind_ = "egl";
    return true;
  }
  egl_.reset();
  std::string sdl_why;
  sdl_ = std::make_unique<Sdl>();
  if (sdl_->create(width, height, sdl_why)) {
    kind_ = "sdl";
    return true;
  }
  sdl_.reset();
  why = "EGL: " + egl_why + "; SDL: " + sdl_why;
  return false;
}

}  // namespace lk

#endif  // __EMSCRIPTEN__
