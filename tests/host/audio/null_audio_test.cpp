/*
 * Plays named clips on a NullAudio whose clock moves only when a test calls update, so playback is
 * checked without sound or real waiting. The fixture loads two silent clips, and tests then
 * alternate control calls such as play, stop and set_paused with stepped time. Results are read
 * back from is_playing, the channel's position and settings, and the event list, which records
 * calls and endings in order. Later tests cover loading: reloads, refused input, and decoded clips
 * shared between channels that were loaded from one file.
 */
#include "host/audio/null_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/log.h"

namespace lk {
namespace {

// At the default rate one sample is one millisecond, so silence(0.5) holds 500 samples. The
// product is rounded, not truncated, so a result just under a whole number does not lose a sample.
AudioClip silence(double seconds, int rate = 1000) {
  AudioClip c;
  c.sample_rate = rate;
  c.samples.assign(size_t(std::llround(seconds * rate)), 0);
  return c;
}

using Events = std::vector<std::string>;

// Each test gets its own NullAudio, with "door" lasting 0.5 s and "music" 2.0 s. The run lengths
// in the tests depend on these two numbers. Loading adds no event, so event lists start empty.
class NullAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(audio.load_clip("door", silence(0.5)));
    ASSERT_TRUE(audio.load_clip("music", silence(2.0)));
  }
  // Time advances in whole steps, and the step count is rounded because a division such as 0.45 /
  // 0.05 need not give exactly 9. A duration that is no multiple of step is rounded to the nearest
  // one.
  void run(double seconds, double step = 0.05) {
    for (int i = 0, n = int(std::lround(seconds / step)); i < n; ++i) audio.update(step);
  }
  NullAudio audio;
};

TEST_F(NullAudioTest, OneShotEndsAfterItsLengthScaledByPitch) {
  EXPECT_TRUE(audio.play("door"));
  run(0.45);
  EXPECT_TRUE(audio.is_playing("door"));
  // This brings the total to 0.55 s. Checks sit a step before or after the 0.5 s end, so rounding
  // error summed over the steps cannot decide the result.
  run(0.1);
  EXPECT_FALSE(audio.is_playing("door"));

  // At pitch 2 the 0.5 s clip lasts 0.25 s: 0.2 s of updates reaches position 0.4, and another 0.1
  // s passes the end.
  audio.set_pitch("door", 2);
  audio.play("door");
  run(0.2);
  EXPECT_TRUE(audio.is_playing("door"));
  run(0.1);
  EXPECT_FALSE(audio.is_playing("door"));
  EXPECT_EQ(audio.events(), (Events{"play door", "end door", "play door", "end door"}));
}

TEST_F(NullAudioTest, PlayWhilePlayingRestartsFromTheBeginning) {
  audio.play("door");
  run(0.4);
  audio.play("door");
  run(0.4);  // 0.8 s after the first start: only the restart keeps it going
  EXPECT_TRUE(audio.is_playing("door"));
  EXPECT_NEAR(audio.channel("door")->position, 0.4, 1e-9);
  run(0.15);
  EXPECT_FALSE(audio.is_playing("door"));
  // A restart counts as a start, although the first play never reached its end.
  EXPECT_EQ(audio.started_count("door"), 2);
}

TEST_F(NullAudioTest, StopEndsAChannelAndLeavesOthersAlone) {
  audio.play("door");
  audio.play("music");
  EXPECT_TRUE(audio.stop("door"));
  EXPECT_FALSE(audio.is_playing("door"));
  EXPECT_TRUE(audio.is_playing("music"));
  EXPECT_TRUE(audio.stop("door"));  // stopping a stopped channel is harmless
  audio.stop_all();
  EXPECT_FALSE(audio.is_playing("music"));
  // The second stop of "door" is logged even though it changed nothing, while stop_all logs only
  // the channel that was still playing.
  EXPECT_EQ(audio.events(), (Events{"play door", "play music", "stop door", "stop door", "stop music"}));
}

TEST_F(NullAudioTest, LoopingChannelRunsUntilStoppedOrUnlooped) {
  audio.set_loop("door", true);
  audio.play("door");
  run(3.0);
  EXPECT_TRUE(audio.is_playing("door"));
  // 3.0 s is exactly six loops, so rounding may leave the position near 0 or just under 0.5. Only
  // the upper bound can be checked here.
  EXPECT_LT(audio.channel("door")->position, 0.5);
  // A single long frame wraps too.
  audio.update(7.3);
  EXPECT_TRUE(audio.is_playing("door"));
  // 10.3 s modulo 0.5 s leaves 0.3 s. After unlooping, the next 0.5 s therefore crosses the clip's
  // end.
  EXPECT_NEAR(audio.channel("door")->position, std::fmod(3.0 + 7.3, 0.5), 1e-6);
  audio.set_loop("door", false);
  run(0.5);
  EXPECT_FALSE(audio.is_playing("door"));
}

TEST_F(NullAudioTest, PauseHoldsPlayingChannelsAndStartsNothing) {
  audio.play("music");
  run(1.0);
  audio.set_paused(true);
  EXPECT_TRUE(audio.paused());
  run(10.0);  // no time passes for held channels
  EXPECT_TRUE(audio.is_playing("music"));
  EXPECT_NEAR(audio.channel("music")->position, 1.0, 1e-9);

  EXPECT_FALSE(audio.play("door"));   // not started ...
  EXPECT_FALSE(audio.play("music"));  // ... and a held channel is not restarted
  EXPECT_NEAR(audio.channel("music")->position, 1.0, 1e-9);
  audio.set_paused(false);
  EXPECT_FALSE(audio.is_playing("door"));  // ... nor remembered for later
  // The held position of 1.0 moves on to 1.95, just short of the 2.0 s end, and the next 0.1 s
  // crosses it.
  run(0.95);
  EXPECT_TRUE(audio.is_playing("music"));
  run(0.1);
  EXPECT_FALSE(audio.is_playing("music"));
  EXPECT_EQ(audio.started_count("door"), 0);
  EXPECT_EQ(audio.events(), (Events{"play music", "pause", "play door ignored: paused", "play music ignored: paused",
                                    "unpause", "end music"}));
}

TEST_F(NullAudioTest, StopAndSettingsStillActUnderThePause) {
  audio.play("music");
  audio.play("door");
  audio.set_paused(true);
  audio.stop("music");
  audio.set_volume("door", 0.25f);
  audio.set_paused(false);
  EXPECT_FALSE(audio.is_playing("music"));
  EXPECT_TRUE(audio.is_playing("door"));
  EXPECT_FLOAT_EQ(audio.channel("door")->volume, 0.25f);
}

TEST_F(NullAudioTest, SettingsAreClampedAndNotANumberIsIgnored) {
  struct Case {
    float value, volume_after, pitch_after;
  };
  // The same value goes to both setters: volume is held to 0 to 1 and pitch to 0.1 to 4, so 7
  // becomes 1 and 4. Not-a-number leaves both at their initial 1.
  const Case cases[] = {{0.5f, 0.5f, 0.5f}, {-1, 0, 0.1f}, {7, 1, 4}, {std::nanf(""), 1, 1}, {0, 0, 0.1f}};
  for (const Case& c : cases) {
    // A new object for each row keeps the previous row's settings out; the not-a-number row relies
    // on seeing untouched defaults.
    NullAudio a;
    a.load_clip("x", silence(0.1));
    a.set_volume("x", c.value);
    a.set_pitch("x", c.value);
    EXPECT_FLOAT_EQ(a.channel("x")->volume, c.volume_after) << "value " << c.value;
    EXPECT_FLOAT_EQ(a.channel("x")->pitch, c.pitch_after) << "value " << c.value;
  }
}

TEST_F(NullAudioTest, UnknownNamesAreIgnored) {
  EXPECT_FALSE(audio.has("Door"));  // names are matched exactly
  EXPECT_FALSE(audio.play("Door"));
  EXPECT_FALSE(audio.stop("nope"));
  EXPECT_FALSE(audio.set_volume("nope", 1));
  EXPECT_FALSE(audio.set_loop("nope", true));
  EXPECT_FALSE(audio.is_playing("nope"));
  // Calls on unknown names leave no event, unlike a play refused by the pause, which is logged.
  EXPECT_TRUE(audio.events().empty());
}

TEST_F(NullAudioTest, ReloadReplacesTheClipButAFailedLoadKeepsTheOldOne) {
  audio.set_loop("door", true);
  audio.play("door");
  ASSERT_TRUE(audio.load_clip("door", silence(1.0)));
  // Replacing a clip stops its channel and resets the loop flag, so settings must be applied again
  // after a reload.
  EXPECT_FALSE(audio.is_playing("door"));
  EXPECT_FALSE(audio.channel("door")->loop);
  EXPECT_DOUBLE_EQ(audio.channel("door")->clip->seconds(), 1.0);

  const uint8_t garbage[] = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0, 0, 'W', 'A', 'V', 'E'};
  // Emptying the log first ensures that the error found below comes from this failed load.
  clear_log();
  EXPECT_FALSE(audio.load_bytes("door", garbage, sizeof garbage));
  EXPECT_TRUE(log_contains("sound door:", LogLevel::Error));
  EXPECT_DOUBLE_EQ(audio.channel("door")->clip->seconds(), 1.0);
  EXPECT_FALSE(audio.load("new", "/nonexistent/file.wav"));
  EXPECT_FALSE(audio.has("new"));

  AudioClip stereo = silence(0.5);
  stereo.channels = 3;
  EXPECT_FALSE(audio.load_clip("bad", stereo));
}

// Channels loaded from one file share its decoded clip, each with its own state; a file that
// changed, a file replaced by another, or other limits are decoded again.
TEST_F(NullAudioTest, ChannelsOfOneUnchangedFileShareTheDecodedClip) {
  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("lk_audio_share_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "tone.wav").string();
  auto write = [&](const std::string& file, double seconds) {
    const std::vector<uint8_t> wav = encode_wav(silence(seconds));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a load reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  };
  write(path, 0.5);
  ASSERT_TRUE(audio.load("a", path));
  ASSERT_TRUE(audio.load("b", path));
  // This compares which clip object each channel points to, not the samples.
  EXPECT_EQ(audio.channel("a")->clip, audio.channel("b")->clip);
  audio.set_loop("a", true);
  audio.play("a");
  EXPECT_FALSE(audio.channel("b")->loop);
  EXPECT_FALSE(audio.is_playing("b"));

  ClipLimits shorter;
  shorter.max_seconds = 0.25;
  EXPECT_FALSE(audio.load("short", path, shorter));  // the limits apply to a shared clip too

  write(path, 1.0);  // edited in place
  ASSERT_TRUE(audio.load("c", path));
  EXPECT_DOUBLE_EQ(audio.channel("c")->clip->seconds(), 1.0);
  // Channels loaded earlier keep the clip they were given; editing the file affects only later
  // loads.
  EXPECT_DOUBLE_EQ(audio.channel("a")->clip->seconds(), 0.5);

  write(path + ".new", 1.0);  // replaced by a file of the same size
  std::filesystem::rename(path + ".new", path);
  ASSERT_TRUE(audio.load("d", path));
  // Both files hold the same one second of silence, so length or content could not show that the
  // file was decoded again. Only a different clip object does.
  EXPECT_NE(audio.channel("d")->clip, audio.channel("c")->clip);

  std::filesystem::remove(path);
  EXPECT_FALSE(audio.load("e", path));  // gone: no clip from memory
  std::filesystem::remove_all(dir);
}

TEST_F(NullAudioTest, ZeroLengthClipEndsAtTheNextFrame) {
  audio.load_clip("blip", silence(0));
  EXPECT_TRUE(audio.play("blip"));
  audio.update(0.016);
  EXPECT_FALSE(audio.is_playing("blip"));
  audio.set_loop("blip", true);
  audio.play("blip");
  audio.update(0.016);  // a looping empty clip must not spin or divide by zero
  EXPECT_TRUE(audio.is_playing("blip"));
}

}  // namespace
}  // namespace lk
