// MyScreenShot: a live snapshot of the screen while a room is shown. The room behaviour calls
// Capture() every frame; when the screenshot facility reports a finished capture, the raw-image
// node m_Texture shows the capture texture, scaled so its height fits m_ImageContainer's
// rectangle, and Global::ss_scale keeps that fit factor (it sizes the view backdrop).
//
// The capture stays on the GPU: nothing is read back per frame; only an export reads pixels.
// One capture is in flight at a time (one listener registration, removed when it ends), so
// registrations cannot pile up while captures stop completing. A capture with no height, or a
// fit factor that is not finite, leaves ss_scale and the picture as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class ScreenCapture;

class MyScreenShot : public Behaviour {
 public:
  NodeRef m_Texture;         // raw-image node showing the capture (its sprite)
  NodeRef m_ImageContainer;  // rectangle (its sprite's size) whose height the picture fits

  // Export file names: <data folder>/<kExportStem>_<W>x<H>.png, one per active resolution.
  static constexpr const char* kExportStem = "room_snapshot";

  MyScreenShot() = default;
  // A copy (template instance) takes the scene fields, not a capture in flight.
  MyScreenShot(const MyScreenShot& o) : Behaviour(o), m_Texture(o.m_Texture), m_ImageContainer(o.m_ImageContainer) {}

  static void bind(Binder<MyScreenShot>& b);

  void on_first_frame() override;
  void on_destroy() override;

  void Capture();
  void OnCaptureEndDelegate();
  // Exports the last frame at every active resolution into the data folder (bound to a control).
  void OnSaveCallback();
  void OnDiscardCallback();

  bool capture_pending() const { return pending_; }
  const std::vector<std::string>& last_exports() const { return last_exports_; }

 private:
  ScreenCapture* facility();

  ScreenCapture* m_ScreenshotManager = nullptr;
  bool pending_ = false;
  uint64_t listener_ = 0;
  std::vector<std::string> last_exports_;
};

}  // namespace lk
