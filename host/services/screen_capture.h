// Screenshots: a live capture of the rendered frame into a texture that a sprite can show
// (Sprite::texture), a list of export resolutions, and export of the last frame to PNG files.
//
// Flow: game code registers a capture-end listener and calls request_capture(); after the next
// frame is rendered the backend copies it into the capture texture and the listeners run at the
// start of the following frame (on the main thread, inside Scene::frame). A listener may remove
// itself (or others) while being notified; one registered during a notification first hears the
// next capture.
//
// Backends implement the frame access (request_capture, texture, read_frame); listener
// bookkeeping, resolutions and PNG export are shared here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/render/renderer.h"

namespace lk {

// An export size. Width or height 0 means "as rendered" (the drawable size of the frame).
struct CaptureResolution {
  int width = 0, height = 0;
  bool active = false;
};

struct CaptureTexture {
  uint32_t id = 0;  // 0 = no capture yet (or unsupported)
  int width = 0, height = 0;
};

class ScreenCapture {
 public:
  using ListenerId = uint64_t;

  ScreenCapture();
  virtual ~ScreenCapture();
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  // Refreshes the capture from the next rendered frame; the listeners hear when it is done.
  // Several requests before a frame is rendered make one capture.
  virtual void request_capture() = 0;
  // The latest capture (stable id across captures of the same backend). Listeners are also told
  // of a capture that failed; the texture then stays as it was (id 0 before the first success).
  virtual CaptureTexture texture() const = 0;
  // Reads the last rendered frame back to memory (RGBA, rows top to bottom); false when there
  // is no frame yet or the backend cannot read it.
  virtual bool read_frame(PixelImage& out) = 0;

  ListenerId add_capture_end_listener(std::function<void()> fn);
  // False when the id is unknown (already removed).
  bool remove_capture_end_listener(ListenerId id);
  size_t listener_count() const;

  // Export sizes; the first is "as rendered" and is active by default.
  const std::vector<CaptureResolution>& resolutions() const { return resolutions_; }
  void set_resolutions(std::vector<CaptureResolution> r) { resolutions_ = std::move(r); }
  void set_resolution_active(size_t index, bool active);
  // The first active resolution, or null when none is active.
  const CaptureResolution* first_active_resolution() const;

  // Writes the last frame once per active resolution to `dir`/`stem`_WxH.png (the folder must
  // exist). Returns the paths written; empty, with an error logged, when there is no frame, no
  // active resolution or a file cannot be written. Files are written whole or not at all.
  std::vector<std::string> export_png(const std::string& dir, const std::string& stem);

 protected:
  // Runs the listeners registered before this call; backends call it once per finished capture.
  void notify_capture_end();

 private:
  struct Listener {
    ListenerId id;
    std::function<void()> fn;
  };
  std::vector<Listener> listeners_;
  ListenerId next_id_ = 1;
  std::vector<CaptureResolution> resolutions_;
};

// Resamples an RGBA image to `width` x `height` (area average when shrinking, bilinear when
// growing). A zero-sized source or target yields an empty image.
PixelImage resize_image(const PixelImage& src, int width, int height);

// Encodes RGBA pixels as PNG and writes them to `path` through a temporary file and a rename, so
// a failed write leaves no partial file. False (and a log line) on any failure.
bool write_png_file(const std::string& path, const PixelImage& image);

}  // namespace lk
