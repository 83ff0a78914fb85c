/*
 * Copies finished screen captures onto a raw-image node and publishes the fit factor in Global.
 * Capture registers a listener and requests a frame; when that frame ends, OnCaptureEndDelegate
 * unregisters the listener and updates the picture. The pending flag and listener id link the two
 * steps and let on_destroy cancel a registration that is still open.
 */
#include "game/extras/MyScreenShot.h"

#include <cmath>

#include "game/core/Global.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/screen_capture.h"

namespace lk {

void MyScreenShot::bind(Binder<MyScreenShot>& b) {
  b.field("m_Texture", &MyScreenShot::m_Texture);
  b.field("m_ImageContainer", &MyScreenShot::m_ImageContainer);
  b.op("Capture", &MyScreenShot::Capture);
  b.op("OnCaptureEndDelegate", &MyScreenShot::OnCaptureEndDelegate);
  b.op("OnSaveCallback", &MyScreenShot::OnSaveCallback);
  b.op("OnDiscardCallback", &MyScreenShot::OnDiscardCallback);
}

// Returns null as long as the scene has no platform or the platform offers no facility; once
// found, the pointer is kept.
ScreenCapture* MyScreenShot::facility() {
  // Looked up lazily too: the room calls Capture every frame, possibly before this first frame.
  if (!m_ScreenshotManager && scene().platform()) m_ScreenshotManager = scene().platform()->screenshots();
  return m_ScreenshotManager;
}

void MyScreenShot::on_first_frame() {
  facility();
  // Without the container's rectangle the snapshot would never be fitted: say so once.
  const SceneNode* box = m_ImageContainer.get();
  if (!m_Texture) log_warning(node().path() + " MyScreenShot.m_Texture is not set: the room snapshot is never shown");
  if (!box)
    log_warning(node().path() + " MyScreenShot.m_ImageContainer is not set: the room snapshot is never fitted");
  else if (!box->sprite() || box->sprite()->size.y <= 0)
    log_warning(box->path() +
                ": MyScreenShot.m_ImageContainer has no sprite with a height: the room snapshot is never fitted");
}

void MyScreenShot::on_destroy() {
  // A pending capture implies that the facility was already found, so the stored pointer is
  // enough.
  if (pending_ && m_ScreenshotManager) m_ScreenshotManager->remove_capture_end_listener(listener_);
  pending_ = false;
}

void MyScreenShot::Capture() {
  ScreenCapture* f = facility();
  // Calls made while a capture is in flight do nothing, which makes calling every frame harmless.
  if (!f || pending_) return;
  pending_ = true;
  BehaviourRef<MyScreenShot> self(this);
  // Registered before the request, so that a capture ending at once would still find its listener.
  // The callback checks its reference before using the behaviour.
  listener_ = f->add_capture_end_listener([self] {
    if (MyScreenShot* s = self.get()) s->OnCaptureEndDelegate();
  });
  f->request_capture();
}

void MyScreenShot::OnCaptureEndDelegate() {
  ScreenCapture* f = facility();
  if (!f) return;
  // This is also a bound operation, so it can run with no capture pending and hence no listener to
  // remove.
  if (pending_) f->remove_capture_end_listener(listener_);
  pending_ = false;

  const CaptureTexture tex = f->texture();
  SceneNode* raw = m_Texture.get();
  const SceneNode* box = m_ImageContainer.get();
  if (!raw || !box || !box->sprite() || tex.id == 0 || tex.height <= 0) return;
  // A container 5.4 high and a 1920x1080 capture give 0.005, so the picture appears 9.6 by 5.4 in
  // the node's parent space.
  const float s = box->sprite()->size.y / float(tex.height);
  if (!std::isfinite(s) || s <= 0) return;
  Sprite& sp = raw->add_sprite();
  sp.texture = tex.id;
  sp.size = {float(tex.width), float(tex.height)};
  raw->local_scale = {s, s, s};
  Global::ss_scale = s;
}

void MyScreenShot::OnSaveCallback() {
  ScreenCapture* f = facility();
  Platform* p = scene().platform();
  if (!f || !p) {
    log_error("MyScreenShot: no screenshot facility to export from");
    return;
  }
  // Replaces the previous list, so last_exports() describes the latest export only.
  last_exports_ = f->export_png(p->data_dir(), kExportStem);
  for (const std::string& path : last_exports_) log_info("MyScreenShot: saved " + path);
}

void MyScreenShot::OnDiscardCallback() {}

}  // namespace lk
