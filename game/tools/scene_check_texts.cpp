// Texts: translation files that do not read, keys a language lacks, and texts whose laid-out
// block is taller than their box in any language. Text is measured with the layout's fallback
// metrics (a stable estimate close to a proportional sans serif), as no font is loaded here.
#include <algorithm>
#include <map>

#include "game/tools/scene_check_detail.h"
#include "host/render/text_layout.h"
#include "host/scene/translations.h"

namespace lk::check {

namespace {

constexpr size_t kListed = 5;  // keys named per language before "and N more"

void overflow(Checker& c, const SceneNode& n, const Text& t, const std::string& text, const std::string& lang) {
  if (!(t.box.y > 0) || text.empty()) return;
  const Vec2 size = measure_text(nullptr, text, t.font_size, t.box.x);
  if (size.y <= t.box.y + 0.01f) return;
  size_t cut = std::min<size_t>(text.size(), 40);
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  c.warn(&n, "the text \"" + text.substr(0, cut) + "\" is taller than its box in " + lang + " (" +
                 std::to_string(int(size.y + 0.5f)) + " > " + std::to_string(int(t.box.y + 0.5f)) + ")");
}

}  // namespace

void text_rules(Checker& c) {
  Translations tr;
  for (const std::string& p : tr.load(c.scene.resources().base_dir)) c.error(nullptr, "translations: " + p);
  const std::vector<SceneNode*> keyed = Translations::keyed_texts(c.scene.root());
  // Every text with a box, in the game's own words.
  std::vector<SceneNode*> stack{&c.scene.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    if (const Text* t = n->text()) overflow(c, *n, *t, t->text, "the game's own texts");
    for (auto& ch : n->children()) stack.push_back(ch.get());
  }
  for (const std::string& lang : tr.languages()) {
    const TranslationTable& table = *tr.table(lang);
    std::vector<std::string> missing;
    for (SceneNode* n : keyed) {
      const Text& t = *n->text();
      const auto it = table.find(t.key);
      if (it == table.end()) {
        if (std::find(missing.begin(), missing.end(), t.key) == missing.end()) missing.push_back(t.key);
        continue;
      }
      overflow(c, *n, t, it->second, lang);
    }
    if (missing.empty()) continue;
    std::string list;
    for (size_t i = 0; i < missing.size() && i < kListed; ++i) list += (i ? ", " : "") + missing[i];
    if (missing.size() > kListed) list += " and " + std::to_string(missing.size() - kListed) + " more";
    c.warn(nullptr, "language " + lang + " lacks " + std::to_string(missing.size()) + " key(s): " + list);
  }
}

}  // namespace lk::check
