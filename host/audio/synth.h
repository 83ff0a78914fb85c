// A small sound synthesiser, so a game can make its own effects and music without shipping
// recordings: voices (a waveform with a pitch sweep and an attack-decay-sustain-release envelope)
// are mixed into a clip, which can be written as WAV bytes. Rendering is deterministic: the same
// recipe always gives the same samples (noise comes from a seeded generator).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio/clip.h"

namespace lk {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// Seconds, except `sustain`, a level 0 … 1. When attack + decay + release exceed a voice's
// length they are shortened in proportion. Every voice ends at exactly zero amplitude.
struct Envelope {
  float attack = 0.005f, decay = 0.0f, sustain = 1.0f, release = 0.05f;
};

// The longest clip synth_render makes; a longer recipe is cut there.
constexpr double kSynthMaxSeconds = 600;

struct Voice {
  Wave wave = Wave::Sine;
  float start = 0;      // seconds from the beginning of the clip
  float length = 0.1f;  // seconds, release included
  float freq = 440;     // Hz; for Noise, the cut-off of a one-pole low-pass filter
  float freq_end = 0;   // > 0: the pitch slides exponentially from freq to freq_end
  float volume = 0.5f;
  Envelope env;
  uint32_t seed = 1;  // Noise only
};

struct SynthRecipe {
  int sample_rate = 22050;
  float length = 0;  // seconds; 0 = until the last voice ends
  float gain = 1;    // applied to the mix, which is then clipped to full scale
  std::vector<Voice> voices;
};

// Mono clip of round(length * sample_rate) frames. Lengths are capped at ten minutes.
AudioClip synth_render(const SynthRecipe& recipe);
std::vector<uint8_t> synth_wav(const SynthRecipe& recipe);

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
float note_hz(int midi_note);

// A seamless music loop: each chord (MIDI note numbers) sounds for `chord_seconds`, notes fade
// out inside their chord, and a soft bass note an octave under each chord's first note.
// The clip is exactly chords.size() * chord_seconds long, so playing it looped has no gap.
SynthRecipe chord_loop(const std::vector<std::vector<int>>& chords, float chord_seconds, Wave wave = Wave::Triangle,
                       float volume = 0.25f);

// Ready-made effects: "click", "tick", "pop", "whoosh", "chime", "pickup", "buzz", "thud",
// "door", "fanfare", "music". Returns false for an unknown name.
bool synth_preset(std::string_view name, SynthRecipe& out);
const std::vector<std::string>& synth_preset_names();

}  // namespace lk
