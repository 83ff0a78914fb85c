// Turns SDL events into scene input: the mouse and the first touch finger become the one primary
// pointer, in drawable pixels (origin top-left); a few keys become lk::Key. Window-level events
// (close, fullscreen toggle, resize) are reported back to the loop.
#pragma once

#include <SDL.h>

#include "host/input/input.h"

namespace lk {

// The SDL key for a scene key; false for keys the scene does not use.
bool map_sdl_key(SDL_Keycode code, Key& out);

class DesktopEventTranslator {
 public:
  // FocusLost / FocusGained: keyboard focus or minimising changed (the loop holds the game).
  enum class Action { None, Quit, ToggleFullscreen, Resized, FocusLost, FocusGained };

  // Window size in screen coordinates and drawable size in pixels (they differ on high-DPI
  // screens); mouse positions are scaled from the first to the second.
  void set_sizes(int window_w, int window_h, int drawable_w, int drawable_h);
  Action handle(const SDL_Event& e, Input& input);

 private:
  Vec2 window_to_drawable(float x, float y) const;
  int window_w_ = 1, window_h_ = 1, drawable_w_ = 1, drawable_h_ = 1;
  bool finger_down_ = false;
  SDL_FingerID finger_ = 0;
};

}  // namespace lk
