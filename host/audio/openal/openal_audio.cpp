/*
 * Mirrors a device-free channel state onto OpenAL sources. Each command goes to state_ first, and
 * only if that accepts it is the channel's source, if there is one, told to follow. Sources and
 * buffers live in voices_ under the channel names and exist only while a context is open, so
 * channels loaded earlier get theirs in open_device(). update() advances the state's clock and
 * then stops sources whose channel has ended.
 */
#include "host/audio/openal/openal_audio.h"

#include "host/audio/openal/openal_library.h"
#include "host/log.h"

namespace lk {

OpenAlAudio::OpenAlAudio(const std::string& device_name, bool open_now) : device_name_(device_name) {
  if (open_now) open_device();
}

bool OpenAlAudio::open_device() {
  if (device_tried_) return context_ != nullptr;
  // Set before the attempt, so a failure is final: later calls return false without trying or
  // logging again.
  device_tried_ = true;
  const std::string& device_name = device_name_;
#ifndef __EMSCRIPTEN__
  std::string why;
  if (!openal::load(&why)) {
    log_warning("no sound device (" + why + "): playing silently");
    return false;
  }
#endif
  ALCdevice* device = AL(alcOpenDevice)(device_name.empty() ? nullptr : device_name.c_str());
  ALCcontext* context = device != nullptr ? AL(alcCreateContext)(device, nullptr) : nullptr;
  // context_ is set only after every step has worked, so a non-null context_ means a usable
  // device. On failure the context goes before the device it belongs to.
  if (context == nullptr || AL(alcMakeContextCurrent)(context) != ALC_TRUE) {
    if (context != nullptr) AL(alcDestroyContext)(context);
    if (device != nullptr) AL(alcCloseDevice)(device);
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
    AL(alSourcef)(v->source, AL_GAIN, ch.volume);
    AL(alSourcef)(v->source, AL_PITCH, ch.pitch);
    AL(alSourcei)(v->source, AL_LOOPING, ch.loop ? AL_TRUE : AL_FALSE);
    if (state_.is_playing(name)) {
      // The channel's clock ran while there was no device, so the source joins at that position
      // instead of at the start.
      AL(alSourcef)(v->source, AL_SEC_OFFSET, float(ch.position));
      AL(alSourcePlay)(v->source);
      // Playing first and then pausing puts the source in AL_PAUSED, the state set_paused(false)
      // looks for when it resumes channels.
      if (state_.paused()) AL(alSourcePause)(v->source);
    }
  }
  check_errors("opening the device");
  return true;
}

// The order matters: deleting sources and buffers needs a current context, a context should not be
// current when it is destroyed, and the device can close only after its buffers and context are
// gone.
OpenAlAudio::~OpenAlAudio() {
  if (context_ == nullptr) return;
  AL(alcMakeContextCurrent)(static_cast<ALCcontext*>(context_));
  for (auto& [name, v] : voices_) release(v);
  AL(alcMakeContextCurrent)(nullptr);
  AL(alcDestroyContext)(static_cast<ALCcontext*>(context_));
  AL(alcCloseDevice)(static_cast<ALCdevice*>(device_));
}

std::unique_ptr<AudioService> make_openal_audio(const std::string& device_name) {
  return std::make_unique<OpenAlAudio>(device_name);
}

std::unique_ptr<OpenAlAudio> make_deferred_openal_audio() {
  return std::make_unique<OpenAlAudio>(std::string(), false);
}

// An entry can exist with source 0, after an empty or refused clip. Returning nullptr for that too
// lets callers cover all silent cases with one check.
const OpenAlAudio::Voice* OpenAlAudio::voice(std::string_view name) const {
  auto it = voices_.find(name);
  return it == voices_.end() || it->second.source == 0 ? nullptr : &it->second;
}

// OpenAL does not delete a buffer that is still attached to a source, so the source is stopped,
// detached and deleted first. Clearing the ids makes a second release harmless.
void OpenAlAudio::release(Voice& v) {
  if (v.source != 0) {
    AL(alSourceStop)(v.source);
    AL(alSourcei)(v.source, AL_BUFFER, 0);
    AL(alDeleteSources)(1, &v.source);
  }
  if (v.buffer != 0) AL(alDeleteBuffers)(1, &v.buffer);
  v = {};
}

void OpenAlAudio::check_errors(const char* what) {
  if (context_ == nullptr) return;
  // Reading the error also clears it in OpenAL, so it is fetched even after the one report has
  // been made.
  ALenum err = AL(alGetError)();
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
  AL(alGetSourcei)(v->source, AL_SOURCE_STATE, &s);
  return s;
}

bool OpenAlAudio::load_clip(std::string_view name, AudioClip clip) {
  return load_shared_clip(name, std::make_shared<const AudioClip>(std::move(clip)));
}

bool OpenAlAudio::load_shared_clip(std::string_view name, std::shared_ptr<const AudioClip> clip) {
  // The state checks the clip first; make_voice relies on the channel existing with a non-null
  // clip of one or two channels.
  if (!state_.load_shared_clip(name, std::move(clip))) return false;
  if (context_ != nullptr) make_voice(name);
  return true;
}

void OpenAlAudio::make_voice(std::string_view name) {
  // On a reload try_emplace returns the existing entry, so release() can free the old source and
  // buffer before the ids are overwritten.
  auto [it, fresh] = voices_.try_emplace(std::string(name));
  Voice& v = it->second;
  release(v);
  const AudioClip& c = *state_.channel(name)->clip;
  if (c.samples.empty()) return;  // nothing to hear; the state machine still runs it
  // Drops any error left by earlier calls, so the check at the end speaks only for this clip.
  AL(alGetError)();
  AL(alGenBuffers)(1, &v.buffer);
  // The size is in bytes and samples already counts both channels: 44100 stereo frames are 88200
  // samples, or 176400 bytes.
  AL(alBufferData)
  (v.buffer, c.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.samples.data(),
   ALsizei(c.samples.size() * sizeof(int16_t)), ALsizei(c.sample_rate));
  AL(alGenSources)(1, &v.source);
  AL(alSourcei)(v.source, AL_BUFFER, ALint(v.buffer));
  AL(alSourcei)(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
  // Gain, pitch and looping match the defaults of a newly loaded channel; open_device() then
  // applies the current values for older ones.
  AL(alSourcef)(v.source, AL_GAIN, 1);
  AL(alSourcef)(v.source, AL_PITCH, 1);
  AL(alSourcei)(v.source, AL_LOOPING, AL_FALSE);
  if (AL(alGetError)() != AL_NO_ERROR) {
    release(v);
    AL(alGetError)();
    log_error("sound " + std::string(name) + ": the device refused the clip; it plays silently");
  }
}

bool OpenAlAudio::play(std::string_view name) {
  if (!state_.play(name)) return false;
  if (const Voice* v = voice(name)) {
    // Without the rewind, alSourcePlay would resume a paused source from its old place, while the
    // state has just gone back to 0.
    AL(alSourceRewind)(v->source);
    AL(alSourcePlay)(v->source);
    check_errors("play");
  }
  return true;
}

bool OpenAlAudio::stop(std::string_view name) {
  if (!state_.stop(name)) return false;
  if (const Voice* v = voice(name)) AL(alSourceStop)(v->source);
  return true;
}

void OpenAlAudio::stop_all() {
  state_.stop_all();
  for (auto& [name, v] : voices_)
    if (v.source != 0) AL(alSourceStop)(v.source);
}

bool OpenAlAudio::set_volume(std::string_view name, float volume) {
  if (!state_.set_volume(name, volume)) return false;
  // The value is read back from the state so the device gets the clamped one: a request for 1.7
  // sends 1.0, and NaN sends the previous volume.
  if (const Voice* v = voice(name)) AL(alSourcef)(v->source, AL_GAIN, state_.channel(name)->volume);
  return true;
}

bool OpenAlAudio::set_pitch(std::string_view name, float pitch) {
  if (!state_.set_pitch(name, pitch)) return false;
  if (const Voice* v = voice(name)) AL(alSourcef)(v->source, AL_PITCH, state_.channel(name)->pitch);
  return true;
}

bool OpenAlAudio::set_loop(std::string_view name, bool loop) {
  if (!state_.set_loop(name, loop)) return false;
  if (const Voice* v = voice(name)) AL(alSourcei)(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  return true;
}

void OpenAlAudio::set_paused(bool paused) {
  if (paused == state_.paused()) return;
  state_.set_paused(paused);
  for (auto& [name, v] : voices_) {
    // A held channel still counts as playing in the state, which is how the sources to pause or
    // resume are picked out.
    if (v.source == 0 || !state_.is_playing(name)) continue;
    if (paused) {
      AL(alSourcePause)(v.source);
      continue;
    }
    // alSourcePlay on a paused source resumes it where it was held. A source the device already
    // played to its end (the channel's clock lags the device after a capped long frame) would
    // start again from the top: that channel has ended instead.
    ALint s = 0;
    AL(alGetSourcei)(v.source, AL_SOURCE_STATE, &s);
    if (s == AL_PAUSED)
      AL(alSourcePlay)(v.source);
    else if (s == AL_STOPPED)
      state_.stop(name);
  }
  check_errors(paused ? "pause" : "unpause");
}

void OpenAlAudio::update(double dt) {
  state_.update(dt);
  if (state_.paused()) return;
  // The state machine's clock decides when a clip has ended; a source the device still plays
  // past that point is stopped so that both agree.
  for (auto& [name, v] : voices_) {
    // The opposite case is left alone: if the device finishes first, the channel goes on playing
    // until its own clock reaches the end.
    if (v.source == 0 || state_.is_playing(name)) continue;
    ALint s = 0;
    AL(alGetSourcei)(v.source, AL_SOURCE_STATE, &s);
    if (s == AL_PLAYING || s == AL_PAUSED) AL(alSourceStop)(v.source);
  }
}

}  // namespace lk
