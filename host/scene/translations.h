// Translated texts. A text of scene data names a key ("text": {"text": "Sounds: on", "key":
// "menu.sounds_on"}); its own text is the source language. A game folder may hold one file per
// language in lang/: LANG.po (gettext: msgid is the key, msgstr the text; an empty msgstr counts
// as missing) or LANG.json (an object of key: text). LANG is a language tag as the system or the
// page gives it ("fr", "pt-BR"). Applying a language sets every keyed text of the scene; a
// missing key keeps the source text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

class Scene;
class SceneNode;

using TranslationTable = std::map<std::string, std::string, std::less<>>;

// Parsers; problems are appended to `errors` as "LINE: what".
TranslationTable parse_po(std::string_view text, std::vector<std::string>& errors);
TranslationTable parse_translation_json(std::string_view text, std::vector<std::string>& errors);

class Translations {
 public:
  // Reads GAME_DIR/lang/*.po and *.json; returns the problems, "FILE:LINE: what".
  std::vector<std::string> load(const std::string& game_dir);
  std::vector<std::string> languages() const;
  const TranslationTable* table(std::string_view lang) const;
  // The best available language for a wanted tag: the tag itself, else its language part
  // ("pt-BR" -> "pt"), else "" (the source texts).
  std::string pick(std::string_view wanted) const;
  // Sets every keyed text under the root to `lang` ("" or unknown: the source texts).
  void apply(Scene& scene, std::string_view lang);
  const std::string& applied() const { return applied_; }

  // The system's language from LC_ALL, LC_MESSAGES or LANG ("fr_FR.UTF-8" -> "fr-FR"); "" when
  // none or "C"/"POSIX".
  static std::string system_language();
  // Every node with a keyed text, in tree order.
  static std::vector<SceneNode*> keyed_texts(SceneNode& root);

 private:
  std::map<std::string, TranslationTable, std::less<>> langs_;
  // Each keyed text's own words, taken before the first change, per node: two texts may share a
  // key with different words of their own.
  struct Source {
    std::string key, text;
  };
  std::map<uint64_t, Source> source_;
  std::string applied_;
};

}  // namespace lk
