// The OpenAL sound service (desktop, and the web build through Emscripten's OpenAL): one source
// per channel, its buffer filled when the clip loads. Channel state is kept by a NullAudio and
// mirrored to the device, so the game sees the same states with or without a device; when no
// device opens, it plays silently and says so once in the log.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/audio/null_audio.h"

namespace lk {

class OpenAlAudio : public AudioService {
 public:
  // `device_name` empty opens the system's default output. With `open_now` false the device
  // opens at open_device() (the web page: browsers allow sound only after a user gesture, and
  // the audio context is slow to make); until then the channels run silently.
  explicit OpenAlAudio(const std::string& device_name = {}, bool open_now = true);
  ~OpenAlAudio() override;
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;

  bool has_device() const { return context_ != nullptr; }
  // Opens the device once (later calls return whether it opened), giving every loaded channel
  // its source in its current state.
  bool open_device();
  // The device's view of a channel: the OpenAL source state (AL_INITIAL, AL_PLAYING, AL_PAUSED,
  // AL_STOPPED), or 0 without a device or without such a channel.
  int device_state(std::string_view name) const;
  const NullAudio& state() const { return state_; }

  bool load_clip(std::string_view name, AudioClip clip) override;
  bool load_shared_clip(std::string_view name, std::shared_ptr<const AudioClip> clip) override;
  bool has(std::string_view name) const override { return state_.has(name); }
  bool play(std::string_view name) override;
  bool stop(std::string_view name) override;
  void stop_all() override;
  bool set_volume(std::string_view name, float volume) override;
  bool set_pitch(std::string_view name, float pitch) override;
  bool set_loop(std::string_view name, bool loop) override;
  bool is_playing(std::string_view name) const override { return state_.is_playing(name); }
  void set_paused(bool paused) override;
  bool paused() const override { return state_.paused(); }
  void update(double dt) override;

 private:
  struct Voice {
    unsigned source = 0, buffer = 0;
  };
  const Voice* voice(std::string_view name) const;
  void release(Voice& v);
  void check_errors(const char* what);
  void make_voice(std::string_view name);

  NullAudio state_;
  std::map<std::string, Voice, std::less<>> voices_;
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  bool reported_error_ = false;
  std::string device_name_;
  bool device_tried_ = false;
};

std::unique_ptr<AudioService> make_openal_audio(const std::string& device_name = {});
std::unique_ptr<OpenAlAudio> make_deferred_openal_audio();

}  // namespace lk
