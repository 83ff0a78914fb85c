// Screen capture on top of the GL renderer: a requested capture is copied into the renderer's
// capture texture right after the frame is drawn (before the buffer swap), and the listeners
// run at the start of the next scene frame.
#pragma once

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

  // Backend: call after Renderer::render and before the swap.
  void after_render();
  bool pending() const { return requested_; }

 private:
  Renderer& renderer_;
  Scene& scene_;
  CaptureTexture texture_;
  bool requested_ = false;
};

}  // namespace lk
