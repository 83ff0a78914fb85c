// Sound clip costs a game pays at load: synthesising its effects and music loop, decoding WAV
// and Ogg Vorbis. Printed as ratios against copying the same amount of PCM in the same run, and
// as seconds of audio produced per second of work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/audio/clip.h"
#include "host/audio/synth.h"
#include "host/log.h"

namespace {

lk::SynthRecipe preset(const char* name) {
  lk::SynthRecipe r;
  lk::synth_preset(name, r);
  return r;
}

const lk::AudioClip& music() {
  static const lk::AudioClip clip = lk::synth_render(preset("music"));
  return clip;
}

void audio_rate(benchmark::State& state, double seconds_per_iteration) {
  state.counters["audio_s/s"] =
      benchmark::Counter(seconds_per_iteration * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CopyMusicPcm(benchmark::State& state) {
  const lk::AudioClip& src = music();
  for (auto _ : state) {
    std::vector<int16_t> copy = src.samples;
    benchmark::DoNotOptimize(copy.data());
  }
  audio_rate(state, src.seconds());
}
BENCHMARK(BM_CopyMusicPcm);

void BM_DecodeMusicWav(benchmark::State& state) {
  const std::vector<uint8_t> wav = lk::encode_wav(music());
  for (auto _ : state) {
    lk::ClipResult r = lk::decode_wav(wav.data(), wav.size());
    benchmark::DoNotOptimize(r.clip.samples.data());
  }
  audio_rate(state, music().seconds());
}
BENCHMARK(BM_DecodeMusicWav);

void BM_SynthMusicLoop(benchmark::State& state) {
  const lk::SynthRecipe r = preset("music");
  for (auto _ : state) {
    lk::AudioClip c = lk::synth_render(r);
    benchmark::DoNotOptimize(c.samples.data());
  }
  audio_rate(state, music().seconds());
}
BENCHMARK(BM_SynthMusicLoop)->Unit(benchmark::kMillisecond);

void BM_SynthAllEffects(benchmark::State& state) {
  std::vector<lk::SynthRecipe> recipes;
  double seconds = 0;
  for (const std::string& name : lk::synth_preset_names()) {
    if (name == "music") continue;
    recipes.push_back(preset(name.c_str()));
    seconds += lk::synth_render(recipes.back()).seconds();
  }
  for (auto _ : state)
    for (const auto& r : recipes) {
      lk::AudioClip c = lk::synth_render(r);
      benchmark::DoNotOptimize(c.samples.data());
    }
  audio_rate(state, seconds);
}
BENCHMARK(BM_SynthAllEffects)->Unit(benchmark::kMillisecond);

void BM_DecodeOggTone(benchmark::State& state) {
  // The build passes this file by its full path; the fixture sits beside it in the tree.
  std::string path = __FILE__;
  path = path.substr(0, path.rfind("bench/")) + "tests/host/audio/fixtures/tone_stereo.ogg";
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  const lk::ClipResult probe = lk::decode_ogg(bytes.data(), bytes.size());
  if (!probe.ok()) {
    state.SkipWithError("Ogg fixture missing");
    return;
  }
  for (auto _ : state) {
    lk::ClipResult r = lk::decode_ogg(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(r.clip.samples.data());
  }
  audio_rate(state, probe.clip.seconds());
}
BENCHMARK(BM_DecodeOggTone);

}  // namespace

int main(int argc, char** argv) { return lk::bench::run_with_ratios(argc, argv, "BM_CopyMusicPcm", "x PCM copy"); }
