// The pointer cursor: follows Scene::cursor(). A request names a picture resource and a hot spot
// (picture pixels from the top-left); an empty name, or a picture that cannot be read, gives the
// system arrow.
#pragma once

#include <SDL.h>

#include "host/input/input.h"
#include "host/render/renderer.h"

namespace lk {

class Resources;

// Builds an SDL colour cursor from RGBA pixels; the hot spot is clamped into the picture.
// Null when SDL refuses (no video, zero size).
SDL_Cursor* make_color_cursor(const PixelImage& image, Vec2 hot_spot);

class DesktopCursor {
 public:
  DesktopCursor() = default;
  ~DesktopCursor();
  DesktopCursor(const DesktopCursor&) = delete;
  DesktopCursor& operator=(const DesktopCursor&) = delete;

  // Sets the cursor when the request differs from the one applied last.
  void update(const CursorRequest& request, const Resources& resources);

 private:
  CursorRequest applied_;
  bool applied_once_ = false;
  SDL_Cursor* cursor_ = nullptr;
};

}  // namespace lk
