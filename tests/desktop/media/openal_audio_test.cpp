#include "host/audio/openal/openal_audio.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/log.h"

namespace lk {
namespace {

// OpenAL Soft reads its driver list once per process, at its first use. Choosing the driver
// without output before any test opens a device gives every machine a device, so the mirroring
// onto sources is checked in CI too; a driver chosen in the environment is left alone.
const bool kOutputlessDriver = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

AudioClip tone(double seconds) {
  AudioClip c;
  c.sample_rate = 8000;
  c.samples.resize(size_t(seconds * 8000));
  for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = int16_t((i % 40) < 20 ? 3000 : -3000);
  return c;
}

// One scripted session, run against any service; returns what is_playing said along the way.
std::vector<bool> script(AudioService& a) {
  std::vector<bool> seen;
  auto look = [&] {
    seen.push_back(a.is_playing("door"));
    seen.push_back(a.is_playing("music"));
  };
  a.load_clip("door", tone(0.5));
  a.load_clip("music", tone(1.0));
  a.set_loop("music", true);
  a.set_volume("music", 0.5f);
  a.play("music");
  a.play("door");
  look();
  for (int i = 0; i < 20; ++i) a.update(1.0 / 30);
  look();
  a.set_paused(true);
  a.play("door");
  for (int i = 0; i < 90; ++i) a.update(1.0 / 30);
  look();
  a.set_paused(false);
  look();
  a.play("door");
  a.update(0.6);
  look();
  a.stop("music");
  look();
  return seen;
}

TEST(OpenAlAudio, WithoutADeviceItPlaysSilentlyWithTheSameStates) {
  clear_log();
  OpenAlAudio al("latchkey: no such output device");
  EXPECT_FALSE(al.has_device());
  NullAudio plain;
  EXPECT_EQ(script(al), script(plain));
  EXPECT_EQ(al.state().events(), plain.events());
  int notices = 0;
  for (const LogLine& l : log_lines())
    if (l.text.find("no sound device: playing silently") != std::string::npos) ++notices;
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(al.device_state("door"), 0);
}

TEST(OpenAlAudio, FactoryGivesAWorkingServiceWhateverTheMachineHas) {
  std::unique_ptr<AudioService> a = make_openal_audio();
  ASSERT_NE(a, nullptr);
  NullAudio plain;
  EXPECT_EQ(script(*a), script(plain));
}

// A device opened late (the web page opens it at the first user gesture) takes over the channels
// as they stand: the playing loop plays on the device, the others wait; the states never change.
TEST(OpenAlAudio, DeviceOpenedLaterTakesOverTheChannels) {
  ASSERT_TRUE(kOutputlessDriver);
  std::unique_ptr<OpenAlAudio> al = make_deferred_openal_audio();
  EXPECT_FALSE(al->has_device());
  al->load_clip("music", tone(1.0));
  al->load_clip("door", tone(0.5));
  al->set_loop("music", true);
  al->play("music");
  al->update(1.5);
  EXPECT_EQ(al->device_state("music"), 0);
  if (!al->open_device()) GTEST_SKIP() << "OpenAL opened no device";
  EXPECT_TRUE(al->open_device()) << "a second call keeps the device";
  EXPECT_TRUE(al->is_playing("music"));
  EXPECT_EQ(al->device_state("music"), AL_PLAYING);
  EXPECT_EQ(al->device_state("door"), AL_INITIAL);
  al->play("door");
  EXPECT_EQ(al->device_state("door"), AL_PLAYING);
}

class OpenAlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOutputlessDriver);
    al = std::make_unique<OpenAlAudio>();
    if (!al->has_device())
      GTEST_SKIP() << "OpenAL opened no device (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")";
    ASSERT_TRUE(al->load_clip("door", tone(5.0)));
    ASSERT_TRUE(al->load_clip("bell", tone(5.0)));
  }
  std::unique_ptr<OpenAlAudio> al;
};

TEST_F(OpenAlDeviceTest, SourcesFollowPlayPauseAndStop) {
  EXPECT_EQ(al->device_state("door"), AL_INITIAL);
  al->play("door");
  EXPECT_EQ(al->device_state("door"), AL_PLAYING);
  al->set_paused(true);
  EXPECT_EQ(al->device_state("door"), AL_PAUSED);
  al->play("bell");  // ignored under the pause
  EXPECT_EQ(al->device_state("bell"), AL_INITIAL);
  al->set_paused(false);
  EXPECT_EQ(al->device_state("door"), AL_PLAYING);
  EXPECT_EQ(al->device_state("bell"), AL_INITIAL);
  al->stop("door");
  EXPECT_EQ(al->device_state("door"), AL_STOPPED);
  EXPECT_EQ(al->device_state("nothing"), 0);
}

TEST_F(OpenAlDeviceTest, SourceStopsWhenTheChannelClockSaysTheClipEnded) {
  al->play("door");
  al->update(5.1);  // the channel has run its length; the device may lag behind in real time
  EXPECT_FALSE(al->is_playing("door"));
  EXPECT_EQ(al->device_state("door"), AL_STOPPED);

  al->set_loop("bell", true);
  al->play("bell");
  al->update(12.0);
  EXPECT_TRUE(al->is_playing("bell"));
  EXPECT_EQ(al->device_state("bell"), AL_PLAYING);
}

// After a long frame (its step is capped) the channel's clock lags the device: the device has
// played a clip out while the channel still counts it. A pause and resume (the window loses and
// regains focus) must not start the clip again from the top.
TEST_F(OpenAlDeviceTest, ResumingNeverReplaysAClipTheDeviceHasFinished) {
  ASSERT_TRUE(al->load_clip("click", tone(0.2)));
  al->play("click");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  al->update(0.1);
  ASSERT_EQ(al->device_state("click"), AL_STOPPED);
  ASSERT_TRUE(al->is_playing("click"));
  al->set_paused(true);
  al->set_paused(false);
  EXPECT_EQ(al->device_state("click"), AL_STOPPED);
  EXPECT_FALSE(al->is_playing("click"));
  al->play("click");  // and it plays again when asked
  EXPECT_EQ(al->device_state("click"), AL_PLAYING);
}

TEST_F(OpenAlDeviceTest, ReplacingAClipStopsItsSourceAndKeepsTheChannelUsable) {
  al->play("door");
  ASSERT_TRUE(al->load_clip("door", tone(0.2)));
  EXPECT_FALSE(al->is_playing("door"));
  EXPECT_NE(al->device_state("door"), AL_PLAYING);
  EXPECT_TRUE(al->play("door"));
  EXPECT_EQ(al->device_state("door"), AL_PLAYING);
  ASSERT_TRUE(al->load_clip("door", AudioClip{}));  // an empty clip has no source but a channel
  EXPECT_TRUE(al->play("door"));
  EXPECT_EQ(al->device_state("door"), 0);
  al->update(0.02);
  EXPECT_FALSE(al->is_playing("door"));
}

}  // namespace
}  // namespace lk
