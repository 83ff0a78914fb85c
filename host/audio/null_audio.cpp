/*
 * Decodes sound files and keeps the state of named channels. A load reuses an earlier decoding
 * that is still alive or makes a new one, and a successful load ends in load_shared_clip, which
 * creates the channel that the other calls look up by name. play() only marks a channel as
 * playing; update() moves its position by the caller's clock and ends or wraps it. One pause flag
 * covers all channels, and starts, stops, ends and pauses go into a bounded event list.
 */
#include "host/audio/null_audio.h"

#include <cmath>

#include "host/log.h"

namespace lk {
namespace {
constexpr size_t kMaxEvents = 4096;
}

bool AudioService::load(std::string_view name, const std::string& file_path, const ClipLimits& limits) {
  // The table holds weak references, so it never keeps samples alive by itself. Entries whose last
  // owner is gone are dropped before the search.
  std::erase_if(decoded_, [](const DecodedFile& d) { return d.clip.expired(); });
  // The file is known by its identity, size and change time, so an edited or replaced file
  // (a live reload) is decoded again.
  DecodedFile file{file_stamp(file_path), limits, {}};
  // The limits are part of the match because a clip accepted under wide limits could break
  // narrower ones.
  if (file.file.exists)
    for (const DecodedFile& d : decoded_)
      if (d.file == file.file && d.limits == limits)
        if (std::shared_ptr<const AudioClip> clip = d.clip.lock()) return load_shared_clip(name, std::move(clip));
  ClipResult r = decode_clip_file(file_path, limits);
  if (!r.ok()) {
    log_error("sound " + std::string(name) + ": " + r.message);
    return false;
  }
  auto clip = std::make_shared<const AudioClip>(std::move(r.clip));
  if (file.file.exists) {
    file.clip = clip;
    decoded_.push_back(std::move(file));
  }
  return load_shared_clip(name, std::move(clip));
}

bool AudioService::load_bytes(std::string_view name, const uint8_t* data, size_t size, const ClipLimits& limits) {
  ClipResult r = decode_clip(data, size, limits);
  if (!r.ok()) {
    log_error("sound " + std::string(name) + ": " + r.message);
    return false;
  }
  return load_clip(name, std::move(r.clip));
}

std::unique_ptr<AudioService> make_null_audio() { return std::make_unique<NullAudio>(); }

AudioChannel* NullAudio::find(std::string_view name) {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : &it->second;
}

const AudioChannel* NullAudio::channel(std::string_view name) const {
  auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : &it->second;
}

void NullAudio::record(std::string event) {
  // Dropping half at once keeps the costly shift of the vector rare: at 4096 entries the oldest
  // 2048 go, and the next shift comes 2048 events later.
  if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
  events_.push_back(std::move(event));
}

bool NullAudio::load_clip(std::string_view name, AudioClip clip) {
  return load_shared_clip(name, std::make_shared<const AudioClip>(std::move(clip)));
}

bool NullAudio::load_shared_clip(std::string_view name, std::shared_ptr<const AudioClip> clip) {
  if (!clip || clip->channels < 1 || clip->channels > 2 || clip->sample_rate <= 0) {
    log_error("sound " + std::string(name) + ": clip with an unusable format");
    return false;
  }
  // A fresh channel replaces one of the same name, so a reload stops it and resets volume, pitch,
  // loop and start count. A clip refused above leaves the old channel as it was.
  AudioChannel c;
  c.clip = std::move(clip);
  channels_.insert_or_assign(std::string(name), std::move(c));
  return true;
}

bool NullAudio::has(std::string_view name) const { return channels_.find(name) != channels_.end(); }

bool NullAudio::play(std::string_view name) {
  AudioChannel* c = find(name);
  if (c == nullptr) return false;
  if (paused_) {
    record("play " + std::string(name) + " ignored: paused");
    return false;
  }
  c->playing = true;
  c->position = 0;
  ++c->starts;
  record("play " + std::string(name));
  return true;
}

bool NullAudio::stop(std::string_view name) {
  AudioChannel* c = find(name);
  if (c == nullptr) return false;
  c->playing = false;
  c->position = 0;
  record("stop " + std::string(name));
  return true;
}

void NullAudio::stop_all() {
  for (auto& [name, c] : channels_) {
    if (!c.playing) continue;
    c.playing = false;
    c.position = 0;
    record("stop " + name);
  }
}

bool NullAudio::set_volume(std::string_view name, float volume) {
  AudioChannel* c = find(name);
  if (c == nullptr) return false;
  // NaN is kept out because fmax would turn it into 0 and silence the channel. The call still
  // returns true, since the name is known.
  if (!std::isnan(volume)) c->volume = std::fmin(1.0f, std::fmax(0.0f, volume));
  return true;
}

bool NullAudio::set_pitch(std::string_view name, float pitch) {
  AudioChannel* c = find(name);
  if (c == nullptr) return false;
  if (!std::isnan(pitch)) c->pitch = std::fmin(4.0f, std::fmax(0.1f, pitch));
  return true;
}

bool NullAudio::set_loop(std::string_view name, bool loop) {
  AudioChannel* c = find(name);
  if (c == nullptr) return false;
  c->loop = loop;
  return true;
}

bool NullAudio::is_playing(std::string_view name) const {
  const AudioChannel* c = channel(name);
  return c != nullptr && c->playing;
}

void NullAudio::set_paused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  record(paused ? "pause" : "unpause");
}

int NullAudio::started_count(std::string_view name) const {
  const AudioChannel* c = channel(name);
  return c == nullptr ? 0 : c->starts;
}

void NullAudio::update(double dt) {
  if (paused_) return;  // held channels keep their place
  // The negated test catches NaN as well as negative steps, so neither reaches the position.
  if (!(dt > 0)) dt = 0;
  for (auto& [name, c] : channels_) {
    if (!c.playing) continue;
    const double length = c.clip->seconds();
    c.position += dt * c.pitch;
    if (c.position < length) continue;
    if (c.loop && length > 0) {
      // Keeping the overshoot stops a loop from drifting: position 2.5 in a clip of 1 second
      // becomes 0.5. A looping clip of zero length takes neither branch and stays playing until it
      // is stopped.
      c.position = std::fmod(c.position, length);
    } else if (!c.loop) {
      c.playing = false;
      c.position = 0;
      record("end " + name);
    }
  }
}

}  // namespace lk
