#include "host/audio/openal/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "host/log.h"

namespace lk {

OpenAlAudio::OpenAlAudio(const std::string& device_name, bool open_now) : device_name_(device_name) {
  if (open_now) open_device();
}

bool OpenAlAudio::open_device() {
  if (device_tried_) return context_ != nullptr;
  device_tried_ = true;
  const std::string& device_name = device_name_;
  ALCdevice* device = alcOpenDevice(device_name.empty() ? nullptr : device_name.c_str());
  ALCcontext* context = device != nullptr ? alcCreateContext(device, nullptr) : nullptr;
  if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context != nullptr) alcDestroyContext(context);
    if (device != nullptr) alcCloseDevice(device);
    log_warning("no sound device: playing silently");
    return false;
  }
  device_ = device;
  context_ = context;
  // Channels loaded before the device opened get their sources now, in their current state.
  for (const auto& [name, ch] : state_.channels()) {
    make_voice(name);
    const Voice* v = voice(name);
    if (!v) continue;
    alSourcef(v->source, AL_GAIN, ch.volume);
    alSourcef(v->source, AL_PITCH, ch.pitch);
    alSourcei(v->source, AL_LOOPING, ch.loop ? AL_TRUE : AL_FALSE);
    if (state_.is_playing(name)) {
      alSourcef(v->source, AL_SEC_OFFSET, float(ch.position));
      alSourcePlay(v->source);
      if (state_.paused()) alSourcePause(v->source);
    }
  }
  check_errors("opening the device");
  return true;
}

OpenAlAudio::~OpenAlAudio() {
  if (context_ == nullptr) return;
  alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
  for (auto& [name, v] : voices_) release(v);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

std::unique_ptr<AudioService> make_openal_audio(const std::string& device_name) {
  return std::make_unique<OpenAlAudio>(device_name);
}

std::unique_ptr<OpenAlAudio> make_deferred_openal_audio() {
  return std::make_unique<OpenAlAudio>(std::string(), false);
}

const OpenAlAudio::Voice* OpenAlAudio::voice(std::string_view name) const {
  auto it = voices_.find(name);
  return it == voices_.end() || it->second.source == 0 ? nullptr : &it->second;
}

void OpenAlAudio::release(Voice& v) {
  if (v.source != 0) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  }
  if (v.buffer != 0) alDeleteBuffers(1, &v.buffer);
  v = {};
}

void OpenAlAudio::check_errors(const char* what) {
  if (context_ == nullptr) return;
  ALenum err = alGetError();
  // The channel state does not depend on the device, so a device error costs sound, not logic;
  // one report is enough.
  if (err != AL_NO_ERROR && !reported_error_) {
    reported_error_ = true;
    log_error(std::string("sound device error during ") + what + " (OpenAL error " + std::to_string(err) + ")");
  }
}

int OpenAlAudio::device_state(std::string_view name) const {
  const Voice* v = voice(name);
  if (v == nullptr) return 0;
  ALint s = 0;
  alGetSourcei(v->source, AL_SOURCE_STATE, &s);
  return s;
}

bool OpenAlAudio::load_clip(std::string_view name, AudioClip clip) {
  if (!state_.load_clip(name, std::move(clip))) return false;
  if (context_ != nullptr) make_voice(name);
  return true;
}

void OpenAlAudio::make_voice(std::string_view name) {
  auto [it, fresh] = voices_.try_emplace(std::string(name));
  Voice& v = it->second;
  release(v);
  const AudioClip& c = *state_.channel(name)->clip;
  if (c.samples.empty()) return;  // nothing to hear; the state machine still runs it
  alGetError();
  alGenBuffers(1, &v.buffer);
  alBufferData(v.buffer, c.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.samples.data(),
               ALsizei(c.samples.size() * sizeof(int16_t)), ALsizei(c.sample_rate));
  alGenSources(1, &v.source);
  alSourcei(v.source, AL_BUFFER, ALint(v.buffer));
  alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(v.source, AL_GAIN, 1);
  alSourcef(v.source, AL_PITCH, 1);
  alSourcei(v.source, AL_LOOPING, AL_FALSE);
  if (alGetError() != AL_NO_ERROR) {
    release(v);
    alGetError();
    log_error("sound " + std::string(name) + ": the device refused the clip; it plays silently");
  }
}

bool OpenAlAudio::play(std::string_view name) {
  if (!state_.play(name)) return false;
  if (const Voice* v = voice(name)) {
    alSourceRewind(v->source);
    alSourcePlay(v->source);
    check_errors("play");
  }
  return true;
}

bool OpenAlAudio::stop(std::string_view name) {
  if (!state_.stop(name)) return false;
  if (const Voice* v = voice(name)) alSourceStop(v->source);
  return true;
}

void OpenAlAudio::stop_all() {
  state_.stop_all();
  for (auto& [name, v] : voices_)
    if (v.source != 0) alSourceStop(v.source);
}

bool OpenAlAudio::set_volume(std::string_view name, float volume) {
  if (!state_.set_volume(name, volume)) return false;
  if (const Voice* v = voice(name)) alSourcef(v->source, AL_GAIN, state_.channel(name)->volume);
  return true;
}

bool OpenAlAudio::set_pitch(std::string_view name, float pitch) {
  if (!state_.set_pitch(name, pitch)) return false;
  if (const Voice* v = voice(name)) alSourcef(v->source, AL_PITCH, state_.channel(name)->pitch);
  return true;
}

bool OpenAlAudio::set_loop(std::string_view name, bool loop) {
  if (!state_.set_loop(name, loop)) return false;
  if (const Voice* v = voice(name)) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  return true;
}

void OpenAlAudio::set_paused(bool paused) {
  if (paused == state_.paused()) return;
  state_.set_paused(paused);
  for (auto& [name, v] : voices_) {
    if (v.source == 0 || !state_.is_playing(name)) continue;
    // alSourcePlay on a paused source resumes it where it was held.
    if (paused)
      alSourcePause(v.source);
    else
      alSourcePlay(v.source);
  }
  check_errors(paused ? "pause" : "unpause");
}

void OpenAlAudio::update(double dt) {
  state_.update(dt);
  if (state_.paused()) return;
  // The state machine's clock decides when a clip has ended; a source the device still plays
  // past that point is stopped so that both agree.
  for (auto& [name, v] : voices_) {
    if (v.source == 0 || state_.is_playing(name)) continue;
    ALint s = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &s);
    if (s == AL_PLAYING || s == AL_PAUSED) alSourceStop(v.source);
  }
}

}  // namespace lk
