/*
 * Rendering runs from a recipe to 16-bit mono samples. synth_render fixes the sample rate and clip
 * length, has render_voice add one voice after another into a float buffer, then applies the gain,
 * clamps and converts. render_voice takes its shape from wave_at and its loudness from
 * envelope_at. chord_loop and synth_preset only fill in recipes and compute no samples. Oscillator
 * phase, filter and noise state are local to a single voice, so voices do not influence each
 * other.
 */
#include "host/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace lk {
namespace {

constexpr double kPi = 3.14159265358979323846;

double envelope_at(const Envelope& e, double t, double length) {
  double a = std::max(0.0, double(e.attack)), d = std::max(0.0, double(e.decay)), r = std::max(0.0, double(e.release));
  const double s = std::clamp(double(e.sustain), 0.0, 1.0);
  const double total = a + d + r;
  if (total > length && total > 0) {
    const double k = length / total;
    a *= k;
    d *= k;
    r *= k;
  }
  auto attack_decay = [&](double x) {
    // The strict comparisons also guard the divisions: with a zero attack or decay, no x from 0
    // upwards enters that branch.
    if (x < a) return x / a;
    if (x < a + d) return 1 - (1 - s) * (x - a) / d;
    return s;
  };
  // Tested before the release, so t equal to length gives 0 even when the release is zero.
  if (t >= length) return 0;
  const double release_start = length - r;
  // Release from wherever the attack/decay curve stands, so a short voice does not jump.
  if (t >= release_start) return r > 0 ? attack_decay(release_start) * (length - t) / r : 0;
  return attack_decay(t);
}

// The triangle starts at -1, crosses 0 at phase 0.25, peaks at 1 at 0.5 and falls back. Noise has
// no phase, so render_voice produces it and does not call this for it.
double wave_at(Wave w, double phase) {  // phase in [0, 1)
  switch (w) {
    case Wave::Sine:
      return std::sin(2 * kPi * phase);
    case Wave::Square:
      return phase < 0.5 ? 1 : -1;
    case Wave::Triangle:
      return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case Wave::Saw:
      return 2 * phase - 1;
    case Wave::Noise:
      return 0;
  }
  return 0;
}

void render_voice(const Voice& v, int rate, std::vector<float>& mix) {
  // Written as negated comparisons so that NaN is rejected along with a zero or negative length
  // and a negative start.
  if (!(v.length > 0) || !(v.start >= 0)) return;
  const size_t first = size_t(std::llround(double(v.start) * rate));
  const size_t count = size_t(std::llround(double(v.length) * rate));
  // The floor of 1 Hz keeps the ratio f1 / f0 below finite and positive.
  const double f0 = std::max(1.0, double(v.freq));
  const double f1 = v.freq_end > 0 ? std::max(1.0, double(v.freq_end)) : f0;
  // The envelope spans first to last sample, so the last sample is exactly zero.
  const double env_length = count > 1 ? double(count - 1) / rate : 0;
  // Factor per sample that takes f from f0 to f1 in count - 1 multiplications. Three samples from
  // 400 to 1600 Hz give a step of 2, hence 400, 800, 1600.
  const double step = count > 1 ? std::pow(f1 / f0, 1.0 / double(count - 1)) : 1;
  double f = f0;
  double phase = 0;
  double filtered = 0;
  // An xorshift generator that starts at zero stays at zero, so seed 0 is swapped for a fixed
  // nonzero constant.
  uint32_t state = v.seed != 0 ? v.seed : 0x9E3779B9u;
  // A voice that reaches past the end of the mix is cut there, without its release.
  for (size_t i = 0; i < count && first + i < mix.size(); ++i, f *= step) {
    const double t = double(i) / rate;
    double sample;
    if (v.wave == Wave::Noise) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Maps the 32-bit state to the range -1 to 1.
      const double white = double(state) / 2147483648.0 - 1.0;
      // The sweep moves the filter's cut-off, so the coefficient is worked out anew for each
      // sample. At 22050 Hz a cut-off of 4000 gives about 0.68: each sample moves 68% of the way
      // to the new noise value.
      const double alpha = 1 - std::exp(-2 * kPi * f / rate);
      filtered += alpha * (white - filtered);
      sample = filtered;
    } else {
      sample = wave_at(v.wave, phase);
      // Phase is accumulated instead of computed from t, so the waveform stays continuous while
      // the pitch slides. The floor brings it back into [0, 1), even when f is above the sample
      // rate.
      phase += f / rate;
      phase -= std::floor(phase);
    }
    mix[first + i] += float(sample * v.volume * envelope_at(v.env, t, env_length));
  }
}

}  // namespace

// Twelve notes double the frequency: 57 gives 220 Hz, 81 gives 880 Hz, and 60 about 261.6 Hz.
float note_hz(int midi_note) { return float(440.0 * std::pow(2.0, (midi_note - 69) / 12.0)); }

AudioClip synth_render(const SynthRecipe& recipe) {
  AudioClip clip;
  clip.channels = 1;
  // The lower bound also keeps render_voice from dividing by a zero or negative rate.
  clip.sample_rate = std::clamp(recipe.sample_rate, 1000, 192000);
  double length = recipe.length;
  // With no usable length the clip runs to the end of the latest voice. The filter matches the one
  // in render_voice, so a voice that will not sound does not lengthen the clip.
  if (!(length > 0)) {
    length = 0;
    for (const Voice& v : recipe.voices)
      if (v.length > 0 && v.start >= 0) length = std::max(length, double(v.start) + v.length);
  }
  // The cap bounds the buffer: 600 seconds at 192000 Hz is 115.2 million frames.
  length = std::min(length, kSynthMaxSeconds);
  std::vector<float> mix(size_t(std::llround(length * clip.sample_rate)), 0.0f);
  for (const Voice& v : recipe.voices) render_voice(v, clip.sample_rate, mix);
  clip.samples.resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    // Clamping waits until all voices are summed, so loud voices may pass full scale in the mix
    // and be brought back by a gain below 1.
    const double s = std::clamp(double(mix[i]) * recipe.gain, -1.0, 1.0);
    clip.samples[i] = int16_t(std::lrint(s * 32767));
  }
  return clip;
}

std::vector<uint8_t> synth_wav(const SynthRecipe& recipe) { return encode_wav(synth_render(recipe)); }

// A chord's notes share its volume, so chords of different sizes have the same peak sum: three
// notes at 0.25 get about 0.083 each. The bass comes on top at 0.8 of the volume. An empty chord
// adds no voices but still takes up its time as a rest.
SynthRecipe chord_loop(const std::vector<std::vector<int>>& chords, float chord_seconds, Wave wave, float volume) {
  SynthRecipe r;
  r.length = float(chords.size()) * chord_seconds;
  for (size_t i = 0; i < chords.size(); ++i) {
    const float start = float(i) * chord_seconds;
    const float share = chords[i].empty() ? volume : volume / float(chords[i].size());
    for (int note : chords[i]) {
      Voice v;
      v.wave = wave;
      v.start = start;
      v.length = chord_seconds;
      v.freq = note_hz(note);
      v.volume = share;
      v.env = {0.02f, chord_seconds * 0.3f, 0.6f, chord_seconds * 0.3f};
      r.voices.push_back(v);
    }
    if (!chords[i].empty()) {
      Voice bass;
      bass.wave = Wave::Sine;
      bass.start = start;
      bass.length = chord_seconds;
      bass.freq = note_hz(chords[i].front() - 12);
      bass.volume = volume * 0.8f;
      bass.env = {0.01f, chord_seconds * 0.5f, 0.4f, chord_seconds * 0.2f};
      r.voices.push_back(bass);
    }
  }
  return r;
}

namespace {

// A freq_end of 0 holds the pitch steady. The seed matters only for Noise.
Voice voice(Wave w, float start, float length, float freq, float freq_end, float volume, Envelope env,
            uint32_t seed = 1) {
  Voice v;
  v.wave = w;
  v.start = start;
  v.length = length;
  v.freq = freq;
  v.freq_end = freq_end;
  v.volume = volume;
  v.env = env;
  v.seed = seed;
  return v;
}

}  // namespace

// Kept by hand in step with the branches of synth_preset; a new preset needs an entry in both.
const std::vector<std::string>& synth_preset_names() {
  static const std::vector<std::string> names = {"click", "tick", "pop",  "whoosh",  "chime", "pickup",
                                                 "buzz",  "thud", "door", "fanfare", "music"};
  return names;
}

// Builds into a local recipe, so `out` is left untouched when the name is unknown.
bool synth_preset(std::string_view name, SynthRecipe& out) {
  SynthRecipe r;
  const Envelope pluck{0.002f, 0.02f, 0.3f, 0.03f};
  if (name == "click") {
    r.voices = {voice(Wave::Square, 0, 0.05f, 1800, 900, 0.25f, pluck),
                voice(Wave::Noise, 0, 0.03f, 4000, 0, 0.3f, {0.001f, 0.01f, 0.2f, 0.015f}, 7)};
  } else if (name == "tick") {
    r.voices = {voice(Wave::Sine, 0, 0.04f, 2400, 1600, 0.45f, pluck)};
  } else if (name == "pop") {
    r.voices = {voice(Wave::Sine, 0, 0.09f, 300, 900, 0.5f, {0.003f, 0.03f, 0.4f, 0.04f})};
  } else if (name == "whoosh") {
    r.voices = {voice(Wave::Noise, 0, 0.45f, 300, 3000, 0.7f, {0.15f, 0.1f, 0.6f, 0.2f}, 11)};
  } else if (name == "chime") {
    // With sustain 0 each note has faded to silence after about 0.4 s, attack plus decay; the rest
    // of its length is silent.
    const Envelope bell{0.003f, 0.4f, 0.0f, 0.2f};
    r.voices = {voice(Wave::Sine, 0, 0.9f, note_hz(84), 0, 0.3f, bell),
                voice(Wave::Sine, 0.08f, 0.8f, note_hz(88), 0, 0.25f, bell),
                voice(Wave::Sine, 0.16f, 0.74f, note_hz(91), 0, 0.22f, bell)};
  } else if (name == "pickup") {
    r.voices = {voice(Wave::Triangle, 0, 0.08f, note_hz(76), 0, 0.35f, pluck),
                voice(Wave::Triangle, 0.07f, 0.14f, note_hz(83), 0, 0.35f, {0.002f, 0.05f, 0.4f, 0.06f})};
  } else if (name == "buzz") {
    r.voices = {voice(Wave::Saw, 0, 0.22f, 110, 90, 0.3f, {0.005f, 0.05f, 0.8f, 0.05f}),
                voice(Wave::Square, 0, 0.22f, 116, 95, 0.15f, {0.005f, 0.05f, 0.8f, 0.05f})};
  } else if (name == "thud") {
    r.voices = {voice(Wave::Sine, 0, 0.25f, 140, 45, 0.8f, {0.002f, 0.1f, 0.3f, 0.1f}),
                voice(Wave::Noise, 0, 0.08f, 600, 0, 0.4f, {0.001f, 0.03f, 0.2f, 0.04f}, 5)};
  } else if (name == "door") {
    r.voices = {voice(Wave::Noise, 0, 0.5f, 500, 1500, 0.45f, {0.05f, 0.2f, 0.5f, 0.2f}, 3),
                voice(Wave::Saw, 0.05f, 0.4f, 70, 110, 0.12f, {0.05f, 0.1f, 0.6f, 0.2f}),
                voice(Wave::Sine, 0.45f, 0.25f, 120, 50, 0.6f, {0.002f, 0.08f, 0.3f, 0.1f})};
  } else if (name == "fanfare") {
    // Notes start 0.14 s apart and last 0.16 s, so neighbours overlap slightly. The fourth starts
    // at 0.42 s and holds for 0.7 s, together with the low triangle note added after the loop.
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
      r.voices.push_back(voice(Wave::Square, 0.14f * float(i), i == 3 ? 0.7f : 0.16f, note_hz(notes[i]), 0, 0.18f,
                               {0.005f, 0.05f, 0.6f, i == 3 ? 0.3f : 0.04f}));
    r.voices.push_back(voice(Wave::Triangle, 0.42f, 0.7f, note_hz(60), 0, 0.3f, {0.01f, 0.2f, 0.5f, 0.3f}));
  } else if (name == "music") {
    // I - vi - IV - V in C, two seconds a chord: an eight-second loop.
    r = chord_loop({{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 2.0f);
  } else {
    return false;
  }
  out = std::move(r);
  return true;
}

}  // namespace lk
