#include "host/input/focus_pause.h"

#include <gtest/gtest.h>

#include "host/audio/null_audio.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "recorder.h"

namespace lk::test {
namespace {

TEST(FocusPause, HoldsTimeAndSoundAndEndsWhatWasHeld) {
  set_log_echo(false);
  journal().clear();
  HeadlessHost host;
  NullAudio audio;
  host.platform().audio_service = &audio;
  Scene& scene = host.scene();
  SceneNode& a = scene.root().add_child("a");
  a.add_collider().size = {100, 100};
  Recorder& rec = add_recorder(a, "a");
  bool fired = false;
  scene.delayed().schedule(rec, "later", 0.5, -1, [&](Behaviour&) { fired = true; });
  host.start();
  FocusPause pause;

  // A press and a key are held when the window loses focus.
  host.pointer_down({0, 0});
  host.key_down(Key::Space);
  pause.frame(scene, 0.1f);
  ASSERT_TRUE(scene.input().key_held(Key::Space));
  pause.set_focused(false, scene);
  EXPECT_TRUE(audio.paused());
  const double t = scene.clock().time;
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(pause.frame(scene, 0.1f));
  EXPECT_EQ(scene.clock().time, t);
  EXPECT_FALSE(fired);

  // Back: the first frame gets no time, delivers the releases, and the game goes on.
  pause.set_focused(true, scene);
  EXPECT_FALSE(audio.paused());
  EXPECT_TRUE(pause.frame(scene, 0.1f));
  EXPECT_EQ(scene.clock().time, t);
  EXPECT_FALSE(scene.input().key_held(Key::Space));
  EXPECT_FALSE(scene.input().primary_held());
  // The press held into the background ends as a cancel: no release (a drop, a tap) comes of it.
  bool released = false, cancelled = false;
  for (const std::string& e : journal()) {
    released = released || e.find("a:release") != std::string::npos;
    cancelled = cancelled || e.find("a:cancel") != std::string::npos;
  }
  EXPECT_FALSE(released);
  EXPECT_TRUE(cancelled);
  for (int i = 0; i < 5; ++i) pause.frame(scene, 0.1f);
  EXPECT_TRUE(fired);

  // A game that had muted its sound keeps it muted after the pause.
  audio.set_paused(true);
  pause.set_focused(false, scene);
  pause.set_focused(false, scene);  // repeated: nothing changes
  pause.set_focused(true, scene);
  EXPECT_TRUE(audio.paused());
  set_log_echo(true);
}

}  // namespace
}  // namespace lk::test
