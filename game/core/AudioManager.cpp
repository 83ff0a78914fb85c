#include "game/core/AudioManager.h"

#include "host/audio/audio.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"

namespace lk {

bool FieldCodec<AudioManager::Sound>::read(const nlohmann::json& v, AudioManager::Sound& out, FieldContext& ctx) {
  if (!v.is_object()) return ctx.error(std::string("expected a sound object, got ") + v.type_name()), false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    const nlohmann::json& x = it.value();
    if (k == "name" || k == "clip") {
      if (!x.is_string()) return ctx.error("sound." + k + ": expected text"), false;
      (k == "name" ? out.name : out.clip) = x.get<std::string>();
    } else if (k == "volume" || k == "pitch") {
      if (!x.is_number()) return ctx.error("sound." + k + ": expected a number"), false;
      (k == "volume" ? out.volume : out.pitch) = x.get<float>();
    } else if (k == "loop") {
      if (!x.is_boolean()) return ctx.error("sound.loop: expected true or false"), false;
      out.loop = x.get<bool>();
    } else {
      return ctx.error("sound: unknown key \"" + k + "\" (valid: name, clip, volume, pitch, loop)"), false;
    }
  }
  if (out.name.empty()) return ctx.error("sound: missing name"), false;
  return true;
}

nlohmann::json FieldCodec<AudioManager::Sound>::write(const AudioManager::Sound& s) {
  return {{"name", s.name}, {"clip", s.clip}, {"volume", s.volume}, {"pitch", s.pitch}, {"loop", s.loop}};
}

void AudioManager::bind(Binder<AudioManager>& b) {
  b.field("sounds", &AudioManager::sounds);
  b.op("Play_Sound", &AudioManager::Play_Sound).op("Stop_Sound", &AudioManager::Stop_Sound);
}

AudioService* AudioManager::audio() const {
  Platform* p = scene().platform();
  return p ? p->audio() : nullptr;
}

void AudioManager::on_create() {
  AudioService* a = audio();
  if (!a) return;
  const Resources& res = scene().resources();
  for (Sound& s : sounds) {
    // The clip comes from the sound resource's file, read again for each scene so that a file
    // changed under a live reload is heard (an unchanged file is shared, not decoded again); a
    // channel still playing is left alone. Without the resource, a clip may already sit in the
    // service under the sound's own name (loaded by the backend or a test).
    bool ready = a->is_playing(s.name);
    if (!ready) {
      if (const SoundInfo* info = res.sound(s.clip)) ready = a->load(s.name, res.resolve(info->file));
      if (!ready) ready = a->has(s.name);
      if (!ready && !res.sound(s.clip))
        log_warning("AudioManager: sound \"" + s.name + "\" names no sound resource \"" + s.clip + "\"");
    }
    if (!ready) continue;
    a->set_volume(s.name, s.volume);
    a->set_pitch(s.name, s.pitch);
    a->set_loop(s.name, s.loop);
    s.source = true;
  }
}

AudioManager::Sound* AudioManager::find_sound(const std::string& name) {
  for (Sound& s : sounds)
    if (s.name == name) return &s;
  log_warning("Sound:" + name + "not found!");
  return nullptr;
}

void AudioManager::Play_Sound(std::string name) {
  Sound* s = find_sound(name);
  if (!s || !s->source) return;
  if (AudioService* a = audio()) a->play(s->name);
}

void AudioManager::Stop_Sound(std::string name) {
  Sound* s = find_sound(name);
  if (!s || !s->source) return;
  if (AudioService* a = audio()) a->stop(s->name);
}

}  // namespace lk
