/*
 * Turns the text of a recipes file into synthesiser recipes and renders those to .wav files.
 * read_sound_recipes checks the document from the outside in, using small checkers that return
 * false and leave the wording of the error to it. A bad entry costs that entry alone: the error is
 * recorded and the loop goes on, so one result can hold both files and errors. write_sound_recipes
 * renders r.files without looking at r.errors, so a caller that wants all or nothing must check
 * them in between.
 */
#include "game/tools/sound_recipes.h"

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace lk {

namespace {

// The name is later joined to the sounds folder unchanged, so no slash may pass. The shortest name
// accepted has five characters, such as "a.wav"; ".a.wav" fails on its leading dot.
bool plain_wav_name(const std::string& n) {
  if (n.size() < 5 || n.compare(n.size() - 4, 4, ".wav") != 0) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return n[0] != '.';
}

bool wave_of(const std::string& s, Wave& w) {
  static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                        {"square", Wave::Square},
                                                        {"triangle", Wave::Triangle},
                                                        {"saw", Wave::Saw},
                                                        {"noise", Wave::Noise}};
  for (const auto& [name, wave] : kWaves)
    if (s == name) {
      w = wave;
      return true;
    }
  return false;
}

// Empty lists are refused at both levels, so chord_loop gets at least one chord and no chord
// without notes. On false, `out` may already hold the chords before the bad one; the caller drops
// it.
bool read_chords(const nlohmann::json& v, std::vector<std::vector<int>>& out) {
  if (!v.is_array() || v.empty()) return false;
  for (const auto& chord : v) {
    if (!chord.is_array() || chord.empty()) return false;
    std::vector<int> notes;
    for (const auto& n : chord) {
      // Read wide, so that a huge number does not wrap into the range.
      if (!n.is_number_integer() || n.get<int64_t>() < 0 || n.get<int64_t>() > 127) return false;
      notes.push_back(n.get<int>());
    }
    out.push_back(std::move(notes));
  }
  return true;
}

// A number field that may be left out (then `fallback`); false when it is there and no number.
bool optional_number(const nlohmann::json& entry, const char* key, float fallback, float& out) {
  const auto it = entry.find(key);
  if (it == entry.end()) {
    out = fallback;
    return true;
  }
  if (!it->is_number()) return false;
  out = it->get<float>();
  return true;
}

// A sample rate field: a whole number 8000 ... 48000 (read wide, so a huge one does not wrap).
bool sample_rate_ok(const nlohmann::json& v) {
  return v.is_number_integer() && v.get<int64_t>() >= 8000 && v.get<int64_t>() <= 48000;
}

}  // namespace

SoundRecipes read_sound_recipes(const std::string& json_text) {
  SoundRecipes r;
  // The last two arguments make the parser return a discarded value instead of throwing, and let
  // the file contain comments.
  const nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object()) {
    r.errors.push_back("recipes.json: not a JSON object");
    return r;
  }
  // Stands in when the field is absent and also when it is refused, so the files are still checked
  // and their errors reported in the same run.
  int rate = 22050;
  if (auto it = doc.find("sample_rate"); it != doc.end()) {
    if (!sample_rate_ok(*it))
      r.errors.push_back("recipes.json: sample_rate: a whole number 8000 ... 48000");
    else
      rate = it->get<int>();
  }
  const auto files = doc.find("files");
  if (files == doc.end() || !files->is_object()) {
    r.errors.push_back("recipes.json: files: missing or not an object");
    return r;
  }
  for (const auto& [name, entry] : files->items()) {
    const std::string where = "recipes.json: files." + name + ": ";
    if (!plain_wav_name(name)) {
      r.errors.push_back(where + "a plain file name ending in .wav");
      continue;
    }
    if (!entry.is_object()) {
      r.errors.push_back(where + "not an object");
      continue;
    }
    SoundRecipeFile f{name, {}};
    // "preset" is looked up first: an entry that has both keys uses the preset, and its chord
    // fields are not read.
    if (auto p = entry.find("preset"); p != entry.end()) {
      if (!p->is_string() || !synth_preset(p->get<std::string>(), f.recipe)) {
        r.errors.push_back(where + "unknown preset " + p->dump());
        continue;
      }
    } else if (auto c = entry.find("chords"); c != entry.end()) {
      std::vector<std::vector<int>> chords;
      float secs = 0, volume = 0;
      Wave wave = Wave::Triangle;
      if (!read_chords(*c, chords) || !optional_number(entry, "chord_seconds", 2.0f, secs) ||
          !(secs > 0.05f && secs <= 20)) {
        r.errors.push_back(where + "chords: a list of lists of MIDI notes 0 ... 127, chord_seconds 0.05 ... 20");
        continue;
      }
      if (entry.contains("wave") && (!entry["wave"].is_string() || !wave_of(entry["wave"].get<std::string>(), wave))) {
        r.errors.push_back(where + "wave: sine, square, triangle, saw or noise");
        continue;
      }
      if (!optional_number(entry, "volume", 0.25f, volume) || !(volume >= 0 && volume <= 1)) {
        r.errors.push_back(where + "volume: a number 0 ... 1");
        continue;
      }
      // With the limit of 600 s that the message names, 300 chords of 2 s just pass and 301 (602
      // s) are refused.
      if (double(chords.size()) * secs > kSynthMaxSeconds) {
        // A loop cut short would no longer join up seamlessly.
        r.errors.push_back(where + "chords: the loop (chords x chord_seconds) is longer than 600 s");
        continue;
      }
      f.recipe = chord_loop(chords, secs, wave, volume);
    } else {
      r.errors.push_back(where + "needs \"preset\" or \"chords\"");
      continue;
    }
    // Must follow the branches above: the result of chord_loop replaces the whole recipe, so a
    // rate set earlier would be lost.
    f.recipe.sample_rate = rate;
    if (auto sr = entry.find("sample_rate"); sr != entry.end()) {
      if (!sample_rate_ok(*sr)) {
        r.errors.push_back(where + "sample_rate: a whole number 8000 ... 48000");
        continue;
      }
      f.recipe.sample_rate = sr->get<int>();
    }
    float gain = 1;
    if (!optional_number(entry, "gain", 1, gain) || !(gain >= 0 && gain <= 4)) {
      r.errors.push_back(where + "gain: a number 0 ... 4");
      continue;
    }
    // Multiplied, not assigned, so the recipe keeps its own level: 0.5 with "gain": 2 ends at 1.0.
    f.recipe.gain *= gain;
    r.files.push_back(std::move(f));
  }
  return r;
}

std::vector<std::string> write_sound_recipes(const SoundRecipes& r, const std::string& sounds_dir) {
  std::vector<std::string> errors;
  for (const SoundRecipeFile& f : r.files) {
    const std::vector<uint8_t> bytes = synth_wav(f.recipe);
    const std::string path = sounds_dir + "/" + f.file;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
      errors.push_back("cannot write " + path);
    // Output is buffered, so a full disk may show only when fclose flushes; its result counts as
    // much as that of fwrite.
    if (out && std::fclose(out) != 0) errors.push_back("cannot write " + path);
  }
  return errors;
}

}  // namespace lk
