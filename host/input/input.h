// Input: one primary pointer (mouse or the first touch) and a few keys. Backends queue raw events
// between frames; the scene applies them at the start of the next frame, so a press and release
// inside one frame are both seen.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "host/math.h"

namespace lk {

// ShowHotspots: H on a keyboard; the backends also send it for a second finger on a touch screen.
// Tab and Shift move the keyboard focus (host/input/key_focus.h); Shift is only ever held.
enum class Key : uint8_t { Escape, Back, Left, Right, Up, Down, Enter, Space, F11, ShowHotspots, Tab, Shift, Count };

struct InputEvent {
  enum Kind : uint8_t { PointerMove, PointerDown, PointerUp, PointerCancel, KeyDown, KeyUp } kind;
  Vec2 screen;
  Key key = Key::Count;
};

class Input {
 public:
  // --- backend side
  void queue(const InputEvent& e) { queue_.push_back(e); }
  void pointer_move(Vec2 screen) { queue({InputEvent::PointerMove, screen}); }
  void pointer_down(Vec2 screen) { queue({InputEvent::PointerDown, screen}); }
  void pointer_up(Vec2 screen) { queue({InputEvent::PointerUp, screen}); }
  // The press ends without a release (the system took the touch, the window lost focus): the
  // pressed node hears on_cancel, so a drag over a target does not drop there.
  void pointer_cancel() { queue({InputEvent::PointerCancel, {}}); }
  void key_down(Key k) { queue({InputEvent::KeyDown, {}, k}); }
  void key_up(Key k) { queue({InputEvent::KeyUp, {}, k}); }

  // --- game side (valid during the frame)
  Vec2 pointer_screen() const { return pointer_; }
  Vec2 pointer_world() const { return pointer_world_; }
  bool primary_held() const { return held_; }
  bool primary_went_down() const { return went_down_; }
  bool primary_went_up() const { return went_up_; }
  bool key_held(Key k) const { return keys_held_[size_t(k)]; }
  bool key_went_down(Key k) const { return keys_down_[size_t(k)]; }
  bool back_went_down() const { return key_went_down(Key::Escape) || key_went_down(Key::Back); }

  // --- scene side
  std::vector<InputEvent> take_events() {
    std::vector<InputEvent> out;
    out.swap(queue_);
    return out;
  }
  void begin_frame() {
    went_down_ = went_up_ = false;
    keys_down_.reset();
  }
  void apply(const InputEvent& e, Vec2 world) {
    switch (e.kind) {
      case InputEvent::PointerMove:
        pointer_ = e.screen;
        pointer_world_ = world;
        break;
      case InputEvent::PointerDown:
        pointer_ = e.screen;
        pointer_world_ = world;
        held_ = true;
        went_down_ = true;
        break;
      case InputEvent::PointerUp:
        pointer_ = e.screen;
        pointer_world_ = world;
        held_ = false;
        went_up_ = true;
        break;
      case InputEvent::PointerCancel:
        went_up_ = held_;
        held_ = false;
        break;
      case InputEvent::KeyDown:
        if (!keys_held_[size_t(e.key)]) keys_down_[size_t(e.key)] = true;
        keys_held_[size_t(e.key)] = true;
        break;
      case InputEvent::KeyUp:
        keys_held_[size_t(e.key)] = false;
        break;
    }
  }
  void set_pointer_world(Vec2 w) { pointer_world_ = w; }
  void reset() { *this = Input(); }

 private:
  std::vector<InputEvent> queue_;
  Vec2 pointer_, pointer_world_;
  bool held_ = false, went_down_ = false, went_up_ = false;
  std::bitset<size_t(Key::Count)> keys_held_, keys_down_;
};

// The cursor the backends should draw: a picture resource and its hot spot; empty = system arrow.
struct CursorRequest {
  std::string picture;
  Vec2 hot_spot;
  // The engine draws the picture at the pointer (host/services/software_cursor.h) and the
  // system cursor is hidden, instead of handing the picture to the platform's cursor.
  bool software = false;
  bool operator==(const CursorRequest&) const = default;
};

}  // namespace lk
