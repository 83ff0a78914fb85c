// Screen capture on top of the GL renderer: a requested capture is copied into the renderer's
// capture texture right after the frame is drawn (before the buffer swap), and the listeners
// run at the start of the next scene frame.
//
// read_frame is called from game code in the middle of a frame, when the back buffer holds no
// defined picture any more (it was swapped). It therefore draws the scene again into the back
// buffer at the last frame's size and reads that: the scene as it stands, which the next render
// overwrites anyway.
#pragma once

#include "host/render/renderer.h"
#include "host/services/screen_capture.h"

namespace lk {

class Renderer;
class Scene;

class DesktopScreenCapture : public ScreenCapture {
 public:
  DesktopScreenCapture(Renderer& renderer, Scene& scene) : renderer_(renderer), scene_(scene) {}

  void request_capture() override { requested_ = true; }
  CaptureTexture texture() const override { return texture_; }
  bool read_frame(PixelImage& out) override;

  // Backend: call after Renderer::render (with the target it drew to) and before the swap.
  void after_render(const RenderTarget& target);
  bool pending() const { return requested_; }

 private:
  Renderer& renderer_;
  Scene& scene_;
  CaptureTexture texture_;
  RenderTarget target_;
  bool requested_ = false;
};

}  // namespace lk
