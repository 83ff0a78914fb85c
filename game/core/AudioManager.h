// AudioManager: the game's one sound player. Each listed sound gets its own channel on the
// platform's audio service, named after the sound, when the player is created. Game code asks
// Global::Play_Sound / Stop_Sound, which apply the settings and forward here.
// Without an audio service (a machine with no sound) the player still knows its sounds, and
// requests are accepted silently.
#pragma once

#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/fields.h"
#include "host/scene/registry.h"

namespace lk {

class AudioService;

class AudioManager : public Behaviour {
 public:
  struct Sound {
    std::string name;  // what the game asks for (matched exactly, case included)
    std::string clip;  // sound resource name
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool source = false;  // run time: a channel was made for it
  };

  std::vector<Sound> sounds;

  static void bind(Binder<AudioManager>& b);
  void on_create() override;

  // Start (restart when playing) or stop the named sound; an unlisted name logs
  // "Sound:<name>not found!" as a warning.
  void Play_Sound(std::string name);
  void Stop_Sound(std::string name);

 private:
  Sound* find_sound(const std::string& name);
  AudioService* audio() const;
};

template <>
struct FieldCodec<AudioManager::Sound> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "sound {name, clip, volume, pitch, loop}"; }
  static bool read(const nlohmann::json& v, AudioManager::Sound& out, FieldContext& ctx);
  static nlohmann::json write(const AudioManager::Sound& s);
};

}  // namespace lk
