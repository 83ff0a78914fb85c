#include "game/ui/Player_Settings.h"

#include "game/core/Global.h"
#include "host/io/file_read.h"
#include "host/io/json_safe.h"
#include "host/io/save_store.h"
#include "host/log.h"
#include "host/scene/scene.h"

namespace lk {
namespace {

constexpr float kScales[] = {1.f, 1.25f, 1.5f};
constexpr const char* kScaleNames[] = {"1x", "1.25x", "1.5x"};
constexpr int kSteps = 3;

void show_text(const NodeRef& ref, const std::string& text) {
  if (SceneNode* n = ref.get())
    if (Text* t = n->text()) t->text = text;
}

}  // namespace

void Player_Settings::bind(Binder<Player_Settings>& b) {
  b.field("text_label", &Player_Settings::text_label).field("colour_label", &Player_Settings::colour_label);
  b.field("language_label", &Player_Settings::language_label);
  b.op("next_language", &Player_Settings::next_language);
  b.op("next_text_scale", &Player_Settings::next_text_scale);
  b.op("toggle_safe_colours", &Player_Settings::toggle_safe_colours);
}

std::string Player_Settings::settings_path() const {
  if (Global* g = scene().root_behaviour<Global>()) {
    std::string p = g->save_path();
    if (p.empty()) return p;  // no data folder
    if (const size_t dot = p.rfind('.'); dot != std::string::npos && p.find('/', dot) == std::string::npos)
      p.resize(dot);
    return p + ".settings.json";
  }
  Platform* pl = scene().platform();
  const std::string dir = pl ? pl->data_dir() : std::string(".");
  return dir.empty() ? dir : dir + "/settings.json";
}

void Player_Settings::on_create() {
  for (const std::string& p : translations_.load(scene().resources().base_dir)) log_warning("translations: " + p);
  load();
  apply();
}

void Player_Settings::next_language() {
  std::vector<std::string> choices{"", "original"};
  for (const std::string& l : translations_.languages()) choices.push_back(l);
  size_t i = 0;
  while (i < choices.size() && choices[i] != language_choice_) ++i;
  language_choice_ = choices[(i + 1) % choices.size()];
  apply();
  store();
}

void Player_Settings::next_text_scale() {
  text_step_ = (text_step_ + 1) % kSteps;
  apply();
  store();
}

void Player_Settings::toggle_safe_colours() {
  safe_colours_ = !safe_colours_;
  apply();
  store();
}

void Player_Settings::apply() {
  Platform* pl = scene().platform();
  const std::string wanted = language_choice_.empty() ? (pl ? pl->language() : std::string()) : language_choice_;
  translations_.apply(scene(), language_choice_ == "original" ? std::string() : translations_.pick(wanted));
  const std::string& now = translations_.applied();
  // The labels' words in the language shown, from keys of the language files ("menu.language"
  // holds "Language:" with its colon); English where the language has no such key.
  const TranslationTable* table = translations_.table(now);
  const auto word = [table](const char* key, const char* own) {
    const auto it = table ? table->find(key) : TranslationTable::const_iterator();
    return table && it != table->end() ? it->second : std::string(own);
  };
  const std::string original = word("menu.original", "original");
  show_text(language_label,
            word("menu.language", "Language:") + " " +
                (language_choice_.empty() ? word("menu.system", "system") + " (" + (now.empty() ? original : now) + ")"
                                          : (now.empty() ? original : now)));
  scene().set_text_scale(kScales[text_step_]);
  scene().set_safe_colours(safe_colours_);
  show_text(text_label, word("menu.text_size", "Text size:") + " " + kScaleNames[text_step_]);
  show_text(colour_label, word("menu.safe_colours", "Safe colours:") + " " +
                              word(safe_colours_ ? "menu.on" : "menu.off", safe_colours_ ? "on" : "off"));
}

// A missing file means the defaults; a file that cannot be read is reported and the defaults
// are used (it is rewritten at the next change).
void Player_Settings::load() {
  const std::string path = settings_path();
  if (path.empty()) return;  // no data folder: the defaults, and nothing is kept
  remove_stale_temp_files(path);
  const ReadResult file = read_file(path);
  if (file.status == ReadStatus::NotFound) return;
  if (!file.ok()) {
    log_warning("Player_Settings: " + path + " cannot be read (" + file.error + "); the defaults apply");
    return;
  }
  const JsonParseResult r = parse_json_limited(file.bytes, 4, 4096);
  if (!r.ok() || !r.value.is_object()) {
    log_warning("Player_Settings: " + path + " is not a settings file (" + r.error + "); the defaults apply");
    return;
  }
  const std::string scale = get_string(r.value, "text_scale", "1x");
  for (int i = 0; i < kSteps; ++i)
    if (scale == kScaleNames[i]) text_step_ = i;
  safe_colours_ = get_bool(r.value, "safe_colours", false);
  language_choice_ = get_string(r.value, "language", "");
  if (language_choice_ != "original" && !translations_.table(language_choice_)) language_choice_.clear();
}

// Written like the save (a flushed temporary file renamed over the old one), so neither a crash
// nor a power cut leaves half a file; the web page then stores the folder.
void Player_Settings::store() const {
  const std::string path = settings_path();
  if (path.empty()) return;
  // The same bytes as the JSON library's compact output (keys in order), written by hand so the
  // web page does not carry the library's writer for these three fields.
  const std::string text = std::string("{\"language\":") + json_quoted(language_choice_) +
                           ",\"safe_colours\":" + (safe_colours_ ? "true" : "false") +
                           ",\"text_scale\":" + json_quoted(kScaleNames[text_step_]) + "}\n";
  WriteOptions options;
  options.keep_backup = false;  // losing the file only costs the defaults
  const WriteResult w = write_file_atomic(path, text, options);
  if (!w.ok()) {
    log_warning("Player_Settings: cannot write " + path + " (" + w.error + ")");
    return;
  }
  Global::sync_page(scene());
}

}  // namespace lk
