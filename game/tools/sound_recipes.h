// Sound recipes of a game: the file GAME_DIR/sounds/recipes.json names every sound file the
// game ships and how the synthesiser makes it, so a game carries no recordings:
//
//   {"sample_rate": 16000,
//    "files": {"click.wav": {"preset": "click"},
//              "music.wav": {"chords": [[57, 60, 64], [53, 57, 60]], "chord_seconds": 2.0,
//                            "wave": "triangle", "volume": 0.22}}}
//
// A preset is one of synth_preset_names(); "gain" scales any recipe and "sample_rate" overrides
// the file-wide rate for one file. write_sound_recipes renders
// each file into the sounds folder (same recipe, same bytes).
#pragma once

#include <string>
#include <vector>

#include "host/audio/synth.h"

namespace lk {

struct SoundRecipeFile {
  std::string file;  // relative to the sounds folder, a plain file name ending in ".wav"
  SynthRecipe recipe;
};

struct SoundRecipes {
  std::vector<SoundRecipeFile> files;
  std::vector<std::string> errors;  // "recipes.json: files.x.wav: unknown preset \"zap\""
};

SoundRecipes read_sound_recipes(const std::string& json_text);
// Renders every recipe into `sounds_dir`; returns the errors (empty on success).
std::vector<std::string> write_sound_recipes(const SoundRecipes& r, const std::string& sounds_dir);

}  // namespace lk
