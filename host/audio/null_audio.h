// NullAudio: the AudioService state machine without a device (see host/audio/audio.h for the
// contract). Device implementations keep one of these as the truth for channel state and mirror
// its changes to the device.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/audio.h"

namespace lk {

struct AudioChannel {
  std::shared_ptr<const AudioClip> clip;
  float volume = 1, pitch = 1;
  bool loop = false;
  bool playing = false;
  double position = 0;  // seconds into the clip
  int starts = 0;       // how often play() really started it
};

class NullAudio : public AudioService {
 public:
  bool load_clip(std::string_view name, AudioClip clip) override;
  bool load_shared_clip(std::string_view name, std::shared_ptr<const AudioClip> clip) override;
  bool has(std::string_view name) const override;
  bool play(std::string_view name) override;
  bool stop(std::string_view name) override;
  void stop_all() override;
  bool set_volume(std::string_view name, float volume) override;
  bool set_pitch(std::string_view name, float pitch) override;
  bool set_loop(std::string_view name, bool loop) override;
  bool is_playing(std::string_view name) const override;
  void set_paused(bool paused) override;
  bool paused() const override { return paused_; }
  void update(double dt) override;

  const AudioChannel* channel(std::string_view name) const;
  const std::map<std::string, AudioChannel, std::less<>>& channels() const { return channels_; }

  // What happened, oldest first; bounded to the last few thousand entries.
  const std::vector<std::string>& events() const { return events_; }
  void clear_events() { events_.clear(); }
  // How often the channel really started since it was loaded (0 for unknown names).
  int started_count(std::string_view name) const;

 private:
  AudioChannel* find(std::string_view name);
  void record(std::string event);

  std::map<std::string, AudioChannel, std::less<>> channels_;
  std::vector<std::string> events_;
  bool paused_ = false;
};

}  // namespace lk
