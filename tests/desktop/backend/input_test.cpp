/*
 * Feeds hand-built SDL events straight to the desktop event translator, without a window or SDL's
 * queue. Each call has two results to check: the action returned to the caller and the events
 * queued in the Input. The translator remembers the sizes and which finger is the pointer, so the
 * order of calls within a test matters, and set_sizes comes before any pointer event. The key
 * table is also checked on its own, through the mapping function.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/backend/desktop/desktop_input.h"

namespace lk {
namespace {

using Action = DesktopEventTranslator::Action;

// The defaults describe a real mouse's left button. The position is in window units, not drawable
// pixels.
SDL_Event mouse_button(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouse_motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// SDL gives touch positions as fractions of the window from 0 to 1, unlike the mouse's window
// units.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// A nonzero repeat marks a press that the system generated because the key is held.
SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod = 0, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

// The scale is 1280 / 640 = 2 across and 720 / 360 = 2 down, so (10, 20) becomes (20, 40). Six
// events go in and three come out.
TEST(DesktopInput, MouseIsScaledToDrawablePixelsAndTouchCopiesAreDropped) {
  DesktopEventTranslator t;
  t.set_sizes(640, 360, 1280, 720);  // a 2x high-DPI screen
  Input in;
  t.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 20), in);
  t.handle(mouse_motion(100, 50), in);
  t.handle(mouse_button(SDL_MOUSEBUTTONUP, 320, 180), in);
  t.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), in);  // not the primary button
  // SDL can report a touch a second time as a mouse event with this id; if it were kept, one tap
  // would press twice.
  t.handle(mouse_button(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID), in);    // SDL's copy of a touch
  t.handle(mouse_motion(5, 5, SDL_TOUCH_MOUSEID), in);
  const std::vector<InputEvent> ev = in.take_events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, InputEvent::PointerDown);
  EXPECT_EQ(ev[0].screen, Vec2(20, 40));
  EXPECT_EQ(ev[1].kind, InputEvent::PointerMove);
  EXPECT_EQ(ev[1].screen, Vec2(200, 100));
  EXPECT_EQ(ev[2].kind, InputEvent::PointerUp);
  EXPECT_EQ(ev[2].screen, Vec2(640, 360));
}

// Fractions are multiplied by the drawable size: (0.5, 0.25) of 400x800 is (200, 200), and (0.75,
// 0.5) is (300, 400).
TEST(DesktopInput, OnlyTheFirstFingerIsThePointerAndASecondAsksForHotspots) {
  DesktopEventTranslator t;
  t.set_sizes(400, 800, 400, 800);
  Input in;
  t.handle(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), in);
  t.handle(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), in);  // second finger: the show-hotspots gesture
  // The second finger's motion queues nothing, and its release only ends the gesture's key press.
  // The pointer stays with finger 7.
  t.handle(finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), in);
  t.handle(finger(SDL_FINGERUP, 8, 0.2f, 0.2f), in);
  t.handle(finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f), in);
  t.handle(finger(SDL_FINGERUP, 7, 1.0f, 1.0f), in);
  // Finger 8 was the second finger before and is the pointer now: the role goes to whichever
  // finger lands while none holds it, not to an id.
  t.handle(finger(SDL_FINGERDOWN, 8, 0.0f, 0.0f), in);  // a new first finger after the release
  std::vector<InputEvent> ev = in.take_events();
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].kind, InputEvent::PointerDown);
  EXPECT_EQ(ev[0].screen, Vec2(200, 200));
  EXPECT_EQ(ev[1].kind, InputEvent::KeyDown);
  EXPECT_EQ(ev[1].key, Key::ShowHotspots);
  EXPECT_EQ(ev[2].kind, InputEvent::KeyUp);
  // Takes out the key down and key up at 1 and 2 (the end of the range is not included), so the
  // pointer's move, release and new press follow at 1, 2 and 3.
  ev.erase(ev.begin() + 1, ev.begin() + 3);
  EXPECT_EQ(ev[1].kind, InputEvent::PointerMove);
  EXPECT_EQ(ev[1].screen, Vec2(300, 400));
  EXPECT_EQ(ev[2].kind, InputEvent::PointerUp);
  EXPECT_EQ(ev[2].screen, Vec2(400, 800));
  EXPECT_EQ(ev[3].kind, InputEvent::PointerDown);
}

TEST(DesktopInput, KeysFullscreenToggleAndQuit) {
  struct KeyCase {
    SDL_Keycode code;
    // When false, the key column is only a filler and is not compared.
    bool maps;
    Key key;
  };
  const KeyCase keys[] = {
      {SDLK_ESCAPE, true, Key::Escape}, {SDLK_AC_BACK, true, Key::Back},   {SDLK_LEFT, true, Key::Left},
      {SDLK_RIGHT, true, Key::Right},   {SDLK_UP, true, Key::Up},          {SDLK_DOWN, true, Key::Down},
      {SDLK_RETURN, true, Key::Enter},  {SDLK_KP_ENTER, true, Key::Enter}, {SDLK_SPACE, true, Key::Space},
      {SDLK_F11, true, Key::F11},       {SDLK_h, true, Key::ShowHotspots}, {SDLK_a, false, Key::Count},
      {SDLK_TAB, true, Key::Tab},       {SDLK_LSHIFT, true, Key::Shift},   {SDLK_RSHIFT, true, Key::Shift},
      {SDLK_b, false, Key::Count},
  };
  // Several codes may share one key: both Enter keys and both Shift keys map to a single value, so
  // the game cannot tell them apart.
  for (const KeyCase& c : keys) {
    Key k = Key::Count;
    EXPECT_EQ(map_sdl_key(c.code, k), c.maps) << SDL_GetKeyName(c.code);
    if (c.maps) {
      EXPECT_EQ(k, c.key) << SDL_GetKeyName(c.code);
    }
  }

  DesktopEventTranslator t;
  Input in;
  // This one press has both results: an action for the caller and a key event for the scene.
  EXPECT_EQ(t.handle(key(SDL_KEYDOWN, SDLK_F11), in), Action::ToggleFullscreen);
  EXPECT_EQ(t.handle(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), in), Action::ToggleFullscreen);
  EXPECT_EQ(t.handle(key(SDL_KEYDOWN, SDLK_RETURN), in), Action::None);
  EXPECT_EQ(t.handle(key(SDL_KEYDOWN, SDLK_RETURN, 0, 1), in), Action::None);  // auto-repeat
  // A release is queued like a press but asks for no action. The five calls leave three events:
  // F11 down, Enter down, Enter up.
  EXPECT_EQ(t.handle(key(SDL_KEYUP, SDLK_RETURN), in), Action::None);
  std::vector<InputEvent> ev = in.take_events();
  // F11 reaches the scene too; Alt+Enter does not press Enter; a repeat is not a new press.
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, InputEvent::KeyDown);
  EXPECT_EQ(ev[0].key, Key::F11);
  EXPECT_EQ(ev[1].kind, InputEvent::KeyDown);
  EXPECT_EQ(ev[1].key, Key::Enter);
  EXPECT_EQ(ev[2].kind, InputEvent::KeyUp);
  EXPECT_EQ(ev[2].key, Key::Enter);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(t.handle(quit, in), Action::Quit);
  // One window event is reused below with only its sub-type changed, since the translator has to
  // look at that field and not just at the type.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // Closing the window and SDL_QUIT lead to the same action, so the caller has one way out to
  // handle.
  EXPECT_EQ(t.handle(close, in), Action::Quit);
  close.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  EXPECT_EQ(t.handle(close, in), Action::Resized);
  // Focus and minimising hold the game (FocusPause); their return lets it go on.
  for (auto [event, action] : {std::pair{SDL_WINDOWEVENT_FOCUS_LOST, Action::FocusLost},
                               std::pair{SDL_WINDOWEVENT_MINIMIZED, Action::FocusLost},
                               std::pair{SDL_WINDOWEVENT_FOCUS_GAINED, Action::FocusGained},
                               std::pair{SDL_WINDOWEVENT_RESTORED, Action::FocusGained}}) {
    close.window.event = Uint8(event);
    EXPECT_EQ(t.handle(close, in), action);
  }
}

}  // namespace
}  // namespace lk
