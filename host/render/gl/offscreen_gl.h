// An offscreen GL ES 2 context for tests, benchmarks and tools: EGL on Mesa's surfaceless
// platform with a pbuffer (no display needed; llvmpipe renders on the CPU), or else a hidden SDL
// window (needs a display, e.g. under xvfb-run). The framebuffer has 8-bit RGBA and stencil.
#pragma once

#include <memory>
#include <string>

namespace lk {

class OffscreenGl {
 public:
  OffscreenGl();
  ~OffscreenGl();
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  // Creates the context and makes it current; false with the reason in `why`.
  bool create(int width, int height, std::string& why);
  int width() const { return width_; }
  int height() const { return height_; }
  const char* kind() const { return kind_; }  // "egl" or "sdl"

 private:
  struct Egl;
  struct Sdl;
  std::unique_ptr<Egl> egl_;
  std::unique_ptr<Sdl> sdl_;
  int width_ = 0, height_ = 0;
  const char* kind_ = "";
};

}  // namespace lk
