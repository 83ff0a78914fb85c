/*
 * Gives JSON texts to read_sound_recipes and looks at both parts of the result, the recipes in
 * files and the messages in errors. Good input must leave errors empty and yield recipes that
 * render with the right rate and length. Bad input must yield a message for each defect and no
 * recipe.
 */
#include "game/tools/sound_recipes.h"

#include <gtest/gtest.h>

namespace lk::test {
namespace {

TEST(SoundRecipes, ReadsPresetsAndLoopsWithTheirRates) {
  // The clip a.wav takes the common rate of 16000, while m.wav replaces it with its own 11025.
  const SoundRecipes r = read_sound_recipes(R"({"sample_rate": 16000, "files": {
    "a.wav": {"preset": "click", "gain": 0.5},
    "m.wav": {"chords": [[57, 60, 64], [53, 57, 60]], "chord_seconds": 1.5, "wave": "sine", "sample_rate": 11025}}})");
  ASSERT_TRUE(r.errors.empty()) << r.errors.front();
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].recipe.sample_rate, 16000);
  EXPECT_EQ(r.files[1].recipe.sample_rate, 11025);
  // A loop is exactly its chords long, so it repeats without a gap.
  EXPECT_EQ(synth_render(r.files[1].recipe).frames(), size_t(3.0 * 11025 + 0.5));
  EXPECT_EQ(synth_wav(r.files[0].recipe), synth_wav(read_sound_recipes(R"({"sample_rate": 16000, "files": {
    "a.wav": {"preset": "click", "gain": 0.5}}})")
                                                        .files[0]
                                                        .recipe));
}

TEST(SoundRecipes, EveryBadEntryIsReported) {
  std::string forty_chords = "[60]";  // 40 x 16 s: longer than a clip can be
  for (int i = 1; i < 40; ++i) forty_chords += ", [60]";
  // The two huge numbers are 2^32 + 8000 and 2^32 + 64: cut to 32 bits they would become an
  // ordinary rate and note, so the range has to be tested before narrowing.
  const SoundRecipes r = read_sound_recipes(R"({"sample_rate": 4000, "files": {
    "m.wav": {"chords": [)" + forty_chords + R"(], "chord_seconds": 16},
    "../up.wav": {"preset": "click"},
    "b.ogg": {"preset": "click"},
    "c.wav": {"preset": "zap"},
    "d.wav": {"chords": [[200]]},
    "e.wav": {"chords": [[60]], "wave": "organ"},
    "f.wav": {},
    "g.wav": {"preset": "tick", "sample_rate": 1},
    "h.wav": {"chords": [[60]], "chord_seconds": "2"},
    "i.wav": {"chords": [[60]], "volume": "loud"},
    "j.wav": {"preset": "tick", "gain": "x"},
    "k.wav": {"preset": "tick", "sample_rate": 4294975296},
    "l.wav": {"chords": [[4294967360]]}}})");
  EXPECT_TRUE(r.files.empty());
  const char* const expected[] = {"sample_rate",         "files.../up.wav",
                                  "files.b.ogg",         "files.c.wav: unknown preset",
                                  "files.d.wav: chords", "files.e.wav: wave",
                                  "files.f.wav: needs",  "files.g.wav: sample_rate",
                                  "files.h.wav: chords", "files.i.wav: volume",
                                  "files.j.wav: gain",   "files.k.wav: sample_rate",
                                  "files.l.wav: chords", "files.m.wav: chords: the loop"};
  // The equal count rules out extra messages; the search below ignores their order.
  ASSERT_EQ(r.errors.size(), std::size(expected));
  for (const char* e : expected) {
    bool found = false;
    for (const std::string& got : r.errors) found = found || got.find(e) != std::string::npos;
    EXPECT_TRUE(found) << e;
  }
  EXPECT_FALSE(read_sound_recipes("not json").errors.empty());
}

}  // namespace
}  // namespace lk::test
