// Texts: translation files that do not read, keys a language lacks, texts whose laid-out block
// is taller than their box in any language, and hints files the hints panel cannot use. Text is
// measured with the layout's fallback metrics (a stable estimate close to a proportional sans
// serif), as no font is loaded here.
#include <algorithm>
#include <map>

#include "game/tools/scene_check_detail.h"
#include "game/ui/Hints_Panel.h"
#include "host/io/file_read.h"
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

// The hints file, read as the panel reads it: the panel drops a file it cannot use whole, and
// with no stages it tells a player at the start that everything is done.
void hints_rules(Checker& c) {
  for (const auto& [n, b] : c.all("Hints_Panel")) {
    const std::string file = field(*b, "hints_file").get<std::string>();
    const ReadResult r = read_file(c.scene.resources().resolve(file), 256 * 1024);
    std::string error;
    std::vector<Hints_Panel::Stage> stages;
    if (r.status == ReadStatus::TooLarge)
      error = "larger than 256 KiB";
    else if (!r.ok())
      error = r.status == ReadStatus::NotFound ? "no such file" : "cannot be read (" + r.error + ")";
    else if (Hints_Panel::parse(r.bytes, stages, error) && stages.empty())
      error = "no stages";
    if (!error.empty())
      c.error(n, "hints file " + file + ": " + error + " (the panel would tell the player that all is done)");
  }
}

}  // namespace lk::check
