#include "host/input/focus_pause.h"

#include "host/audio/audio.h"
#include "host/log.h"
#include "host/scene/scene.h"

namespace lk {

void FocusPause::set_focused(bool focused, Scene& scene) {
  if (focused != held_) return;  // already in that state
  AudioService* audio = scene.platform() ? scene.platform()->audio() : nullptr;
  Input& in = scene.input();
  if (!focused) {
    held_ = true;
    sound_was_paused_ = audio && audio->paused();
    if (audio) audio->set_paused(true);
    for (size_t k = 0; k < size_t(Key::Count); ++k)
      if (in.key_held(Key(k))) in.key_up(Key(k));
    // A press held into the background is cancelled, not released: an item dragged over a
    // target goes back instead of being used without the player letting go.
    if (in.primary_held()) in.pointer_cancel();
    log_info("the window is in the background: the game is held");
    return;
  }
  held_ = false;
  resumed_ = true;
  if (audio) audio->set_paused(sound_was_paused_);
  log_info("the window is back: the game goes on");
}

bool FocusPause::frame(Scene& scene, float dt) {
  if (held_) return false;
  scene.frame(resumed_ ? 0.f : dt);
  resumed_ = false;
  return true;
}

}  // namespace lk
