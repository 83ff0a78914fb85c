/*
 * Renders SynthRecipe values to samples and checks measurable properties of them instead of
 * comparing with stored audio. Two helpers do the measuring: sign changes stand for frequency and
 * the largest absolute sample for loudness, each over a chosen range of samples. The tests cover
 * timing, envelopes, noise seeds, chord loops, presets and extreme recipes, and one sends the
 * result through the WAV encoder and decoder.
 */
#include "host/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace lk {
namespace {

// Zero counts as non-negative, and a plain tone gives two crossings per cycle. The caller must
// keep `to` within the vector, since it is not clamped here.
int crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

// The end is clamped to the sample count, so the default means "to the end". Widening to int
// before abs keeps -32768 from overflowing 16 bits.
int peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int p = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

TEST(Synth, WavOutputDecodesWithTheRecipesLengthAndPitch) {
  SynthRecipe r;
  r.sample_rate = 8000;
  Voice v;
  v.start = 0.25f;
  v.length = 1.0f;
  v.freq = 200;
  r.voices = {v};
  auto wav = synth_wav(r);
  ClipResult d = decode_wav(wav.data(), wav.size());
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.clip.sample_rate, 8000);
  EXPECT_EQ(d.clip.frames(), 10000u);           // start + length
  EXPECT_EQ(peak(d.clip.samples, 0, 2000), 0);  // silent until the voice starts
  // 200 Hz for one second gives 200 cycles, hence about 400 crossings.
  EXPECT_NEAR(crossings(d.clip.samples, 2000, 10000), 400, 2);
  EXPECT_EQ(d.clip.samples.back(), 0);  // the release ends at zero: no click
  EXPECT_GT(peak(d.clip.samples), 15000);

  r.length = 3.0f;  // an explicit length pads with silence
  EXPECT_EQ(synth_render(r).frames(), 24000u);
}

TEST(Synth, SweepRisesAndEnvelopeShapesTheLevel) {
  SynthRecipe r;
  r.sample_rate = 16000;
  Voice v;
  v.length = 1.0f;
  v.freq = 100;
  v.freq_end = 1600;
  v.env = {0.1f, 0.2f, 0.5f, 0.2f};
  r.voices = {v};
  AudioClip c = synth_render(r);
  ASSERT_EQ(c.frames(), 16000u);
  // Multiplying the first quarter's count by four demands that the last quarter has more than four
  // times as many crossings, not merely a few more.
  EXPECT_LT(crossings(c.samples, 0, 4000) * 4, crossings(c.samples, 12000, 16000));
  // Sustain at half level between decay and release.
  const int attack_peak = peak(c.samples, 1400, 1800);
  // At 16000 Hz attack and decay end at sample 4800 and the release starts at 12800, so this
  // window holds only sustain.
  const int sustain_peak = peak(c.samples, 6000, 10000);
  EXPECT_NEAR(double(sustain_peak) / attack_peak, 0.5, 0.08);
  EXPECT_LT(peak(c.samples, 15900), attack_peak / 10);
}

TEST(Synth, NoiseIsRepeatableAndSeedDependent) {
  SynthRecipe r;
  Voice v;
  v.wave = Wave::Noise;
  v.freq = 3000;
  v.length = 0.2f;
  v.seed = 42;
  r.voices = {v};
  AudioClip a = synth_render(r), b = synth_render(r);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_GT(peak(a.samples), 1000);
  r.voices[0].seed = 43;
  EXPECT_NE(synth_render(r).samples, a.samples);
}

TEST(Synth, ChordLoopHasExactLengthAndSeamlessEnds) {
  SynthRecipe r = chord_loop({{60, 64, 67}, {57, 60, 64}, {}, {55, 59, 62}}, 0.5f);
  AudioClip c = synth_render(r);
  // Four entries of 0.5 s make 2.0 s; the empty one still takes its full time.
  EXPECT_EQ(c.frames(), size_t(2.0 * c.sample_rate));
  EXPECT_LT(std::abs(int(c.samples.front())), 200);
  EXPECT_LT(std::abs(int(c.samples.back())), 200);
  // The empty third chord is a rest.
  const size_t rate = size_t(c.sample_rate);
  EXPECT_EQ(peak(c.samples, rate + 1, rate * 3 / 2), 0);
  EXPECT_GT(peak(c.samples, 0, rate / 2), 2000);
}

TEST(Synth, EveryPresetRendersAudibleUnclippedSound) {
  for (const std::string& name : synth_preset_names()) {
    SynthRecipe r;
    ASSERT_TRUE(synth_preset(name, r)) << name;
    AudioClip c = synth_render(r);
    EXPECT_GT(c.seconds(), 0.02) << name;
    EXPECT_LT(c.seconds(), 10.0) << name;
    EXPECT_GT(peak(c.samples), 2000) << name;
    // A peak of 32767 fails too, because a full-scale sample cannot be told from a clipped one.
    EXPECT_LT(peak(c.samples), 32767) << name << " clips";
  }
  SynthRecipe r;
  EXPECT_FALSE(synth_preset("no such sound", r));
}

TEST(Synth, AbsurdRecipesStayBounded) {
  SynthRecipe r;
  r.sample_rate = 1000;
  Voice v;
  v.length = 1e9f;
  r.voices = {v};
  // Length is capped at 600 s. The low rate of 1000 keeps even that render to 600,000 frames.
  EXPECT_EQ(synth_render(r).frames(), size_t(600 * r.sample_rate));
  v.length = -1;
  v.start = -5;
  r.voices = {v};
  // Negative times yield an empty clip instead of wrapping to a huge unsigned size.
  EXPECT_EQ(synth_render(r).frames(), 0u);
}

}  // namespace
}  // namespace lk
