/*
 * Feeds SDL events one at a time into an Input and hands the loop an Action for what the scene
 * can't do itself. Mouse positions are scaled from window units, finger positions from fractions
 * of the window, so both reach Input in drawable pixels. Both scalings rest on the sizes last
 * given to set_sizes, which must be called again after a resize. The only state carried between
 * events is which finger currently acts as the pointer.
 */
#include "host/backend/desktop/desktop_input.h"

#include <algorithm>

namespace lk {

// Leaves `out` untouched when it returns false, so a caller may read it only after true. Several
// SDL keys may share one scene key, as Return and keypad Enter do.
bool map_sdl_key(SDL_Keycode code, Key& out) {
  switch (code) {
    case SDLK_ESCAPE: out = Key::Escape; return true;
    case SDLK_AC_BACK: out = Key::Back; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: out = Key::Enter; return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_F11: out = Key::F11; return true;
    case SDLK_h: out = Key::ShowHotspots; return true;
    default: return false;
  }
}

// Sizes are raised to at least 1 because window_to_drawable divides by the window size; a window
// reported as 0 wide would otherwise give infinite or NaN positions.
void DesktopEventTranslator::set_sizes(int window_w, int window_h, int drawable_w, int drawable_h) {
  window_w_ = std::max(1, window_w);
  window_h_ = std::max(1, window_h);
  drawable_w_ = std::max(1, drawable_w);
  drawable_h_ = std::max(1, drawable_h);
}

// With a 1280x720 window and a 2560x1440 drawable, the point (100, 50) becomes (200, 100). The
// multiplication is done in float, so fractions of a pixel survive.
Vec2 DesktopEventTranslator::window_to_drawable(float x, float y) const {
  return {x * float(drawable_w_) / float(window_w_), y * float(drawable_h_) / float(window_h_)};
}

DesktopEventTranslator::Action DesktopEventTranslator::handle(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_QUIT: return Action::Quit;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return Action::Quit;
      // SDL can send both events for a single resize, so the caller may see Resized twice in a
      // row. The stored sizes don't change here; until set_sizes runs, positions are still scaled
      // by the old ones.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        return Action::Resized;
      return Action::None;
    // SDL also reports touches as mouse events with the touch id; the finger events below carry
    // them, so the copies are dropped to avoid a double press.
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return Action::None;
      input.pointer_move(window_to_drawable(float(e.motion.x), float(e.motion.y)));
      return Action::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Press and release pass the same filter, so a release that is dropped here belongs to a
      // press that was dropped too.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return Action::None;
      const Vec2 p = window_to_drawable(float(e.button.x), float(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) input.pointer_down(p);
      else input.pointer_up(p);
      return Action::None;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger coordinates are normalised to the window; only the first finger is the pointer.
      const Vec2 p{e.tfinger.x * float(drawable_w_), e.tfinger.y * float(drawable_h_)};
      if (e.type == SDL_FINGERDOWN) {
        // A further finger never reaches pointer_down, so the first finger's press or drag goes on
        // undisturbed.
        if (finger_down_) {
          // A second finger while the first is down is the touch screen's show-hotspots gesture.
          input.key_down(Key::ShowHotspots);
          // Released at once, since the second finger's own lift is ignored below and would never
          // end the key press.
          input.key_up(Key::ShowHotspots);
          return Action::None;
        }
        finger_down_ = true;
        finger_ = e.tfinger.fingerId;
        input.pointer_down(p);
      } else if (finger_down_ && e.tfinger.fingerId == finger_) {
        if (e.type == SDL_FINGERMOTION) {
          input.pointer_move(p);
        } else {
          // Once the tracked finger lifts, one that is still touching does not take over: its
          // motion and lift are ignored, and the next finger to land becomes the pointer.
          finger_down_ = false;
          input.pointer_up(p);
        }
      }
      return Action::None;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keycode code = e.key.keysym.sym;
      const bool down = e.type == SDL_KEYDOWN;
      if (down && !e.key.repeat) {
        // F11 goes two ways, to the scene as a key and to the loop as a fullscreen toggle. The
        // repeat test above keeps a held key from flipping the mode over and over.
        if (code == SDLK_F11) {
          input.key_down(Key::F11);
          return Action::ToggleFullscreen;
        }
        // Returns before the mapping below, so the Enter press of Alt+Enter does not also activate
        // something in the scene.
        if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) return Action::ToggleFullscreen;
      }
      // A held key thus gives a single key_down, however long the system repeats it.
      if (down && e.key.repeat) return Action::None;
      Key k;
      if (!map_sdl_key(code, k)) return Action::None;
      if (down) input.key_down(k);
      else input.key_up(k);
      return Action::None;
    }
    default: return Action::None;
  }
}

}  // namespace lk
