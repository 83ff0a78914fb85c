// The platform's sound service: one playback channel per named clip, and a global pause.
//
// Contract shared by every implementation (device or not), so that game logic sees the same
// states everywhere:
// - load*() makes (or replaces) the channel `name` with a decoded clip, at volume 1, pitch 1, no
//   loop, stopped. A clip that does not decode leaves any existing channel untouched and returns
//   false (the reason is logged). Channels loaded from the same file, unchanged since and with
//   the same limits, share one decoded clip (a game's sound list and the scene's resources often
//   name the same files).
// - play() starts the channel from the beginning; a channel that is playing restarts.
//   It returns true when the channel started.
// - While the global pause is on, output is held: channels that were playing keep their place
//   and go on when the pause ends. play() under the pause is ignored (returns false) and is not
//   remembered, so nothing starts when the pause ends. stop() and the settings act as usual.
// - is_playing() is true from a start until stop(), or until a clip that does not loop has run
//   its length; a channel held by the global pause counts as playing.
// - Time advances only through update(dt), called once per frame with the frame's seconds;
//   a channel's position moves by dt * pitch. Device implementations end channels on this same
//   clock, so is_playing() does not depend on whether a sound device exists.
// - Unknown names are ignored (false); the caller decides what to log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio/clip.h"
#include "host/io/file_stamp.h"

namespace lk {

class AudioService {
 public:
  virtual ~AudioService() = default;

  bool load(std::string_view name, const std::string& file_path, const ClipLimits& limits = {});
  bool load_bytes(std::string_view name, const uint8_t* data, size_t size, const ClipLimits& limits = {});
  virtual bool load_clip(std::string_view name, AudioClip clip) = 0;
  // A clip that other channels may hold too; implementations that keep clips shared take it as
  // it is, the default gives load_clip a copy.
  virtual bool load_shared_clip(std::string_view name, std::shared_ptr<const AudioClip> clip) {
    return load_clip(name, AudioClip(*clip));
  }
  virtual bool has(std::string_view name) const = 0;

  virtual bool play(std::string_view name) = 0;
  virtual bool stop(std::string_view name) = 0;
  virtual void stop_all() = 0;
  // Volume is clamped to 0 … 1 and pitch to 0.1 … 4; a value that is not a number is ignored.
  virtual bool set_volume(std::string_view name, float volume) = 0;
  virtual bool set_pitch(std::string_view name, float pitch) = 0;
  virtual bool set_loop(std::string_view name, bool loop) = 0;
  virtual bool is_playing(std::string_view name) const = 0;

  virtual void set_paused(bool paused) = 0;
  virtual bool paused() const = 0;
  virtual void update(double dt) = 0;

 private:
  // Files decoded by load(), while a channel still holds their clip.
  struct DecodedFile {
    FileStamp file;
    ClipLimits limits;
    std::weak_ptr<const AudioClip> clip;
  };
  std::vector<DecodedFile> decoded_;
};

// The state machine with no device: the headless host's sound service and the fallback of the
// device implementations. It keeps a bounded log of what happened, for tests:
// "play X", "play X ignored: paused", "stop X", "end X" (a clip ran out), "pause", "unpause".
std::unique_ptr<AudioService> make_null_audio();

}  // namespace lk
