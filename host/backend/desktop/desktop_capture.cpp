#include "host/backend/desktop/desktop_capture.h"

#include "host/render/renderer.h"
#include "host/scene/scene.h"

namespace lk {

bool DesktopScreenCapture::read_frame(PixelImage& out) {
  if (target_.width <= 0 || target_.height <= 0) return false;  // nothing was rendered yet
  renderer_.render(scene_, target_);
  return renderer_.read_pixels(out);
}

void DesktopScreenCapture::after_render(const RenderTarget& target) {
  target_ = target;
  if (!requested_) return;
  requested_ = false;
  int w = 0, h = 0;
  const uint32_t id = renderer_.capture_to_texture(w, h);
  if (id != 0) texture_ = {id, w, h};
  // Listeners hear of failed captures too (texture() is then unchanged, id 0 before the first
  // success): a listener that unregisters itself on notification must not pile up meanwhile.
  // Listeners are game code: run them inside the next frame, not between frames.
  scene_.post([this] { notify_capture_end(); });
}

}  // namespace lk
