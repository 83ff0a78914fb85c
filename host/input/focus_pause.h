// Holds the game while its window is in the background (focus lost, minimised, page hidden):
// no frames run, so the clock, tweens and delayed calls stand still, and sound is paused. When
// the window returns, the sound pause is put back as the game had it (a player who muted the
// music keeps it muted) and the first frame gets no time for the absence.
//
// A key or the pointer held when focus went away would never see its release (the window no
// longer gets it), so releases are queued at once and delivered in the first frame after return.
#pragma once

namespace lk {

class Scene;

class FocusPause {
 public:
  // Window focus or page visibility changed; repeated calls with the same value do nothing.
  void set_focused(bool focused, Scene& scene);
  bool held() const { return held_; }
  // Runs one frame of `dt` seconds unless held; false when held. The first frame after return
  // runs with no time.
  bool frame(Scene& scene, float dt);

 private:
  bool held_ = false;
  bool resumed_ = false;
  bool sound_was_paused_ = false;
};

}  // namespace lk
