/*
 * Shows hints for the first stage of the game that the player has not finished, one more at each
 * request. The file is parsed once into stages, each with a title, its hints and a list of flags
 * that mark it as done. Opening the panel compares those lists with the live flags in Global and
 * fixes the stage; asking for more only raises the number of hints shown. show() writes title,
 * body, count and button from these two numbers, so it must run after either changes.
 */
#include "game/ui/Hints_Panel.h"

#include <cctype>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "host/io/file_read.h"
#include "host/io/json_safe.h"
#include "host/log.h"
#include "host/scene/scene.h"

namespace lk {

using G = lk::Global;

namespace {
// Limits both the read and the JSON parser. The message in load() spells the size out, so the two
// must change together.
constexpr size_t kMaxFile = 256 * 1024;

void set_text(const NodeRef& r, const std::string& s) {
  if (SceneNode* n = r.get())
    if (Text* t = n->text()) t->text = s;
}

// Points at the live arrays, not at copies, so done() sees the current state. Null marks an
// unknown word.
const FlagArray* flags_of(std::string_view word) {
  if (word == "hit") return &G::hit_arr;
  if (word == "obj") return &G::obj_arr;
  if (word == "seen") return &G::seen_arr;
  if (word == "code") return &G::code_arr;
  if (word == "door") return &G::door_arr;
  return nullptr;
}
}  // namespace

void Hints_Panel::bind(Binder<Hints_Panel>& b) {
  b.field("hints_file", &Hints_Panel::hints_file)
      .field("panel", &Hints_Panel::panel)
      .field("title_txt", &Hints_Panel::title_txt)
      .field("hint_txt", &Hints_Panel::hint_txt)
      .field("count_txt", &Hints_Panel::count_txt)
      .field("more_btn", &Hints_Panel::more_btn)
      .field("all_done_text", &Hints_Panel::all_done_text);
  b.op("open_fun", &Hints_Panel::open_fun)
      .op("more_fun", &Hints_Panel::more_fun)
      .op("close_fun", &Hints_Panel::close_fun);
  b.reset([] { instance_ = {}; });
}

void Hints_Panel::on_create() { instance_ = BehaviourRef<Hints_Panel>(this); }

Hints_Panel* Hints_Panel::of(const SceneNode& n) {
  Hints_Panel* h = instance_.get();
  if (!h) return nullptr;
  const SceneNode* a = &n;
  while (a->parent()) a = a->parent();
  const SceneNode* b = &h->node();
  while (b->parent()) b = b->parent();
  return a == b ? h : nullptr;
}

// Stops at the first problem, with the reason in `error`. `out` may then hold the stages before
// the bad one, so it is of use only after true. An empty list of stages is accepted here.
bool Hints_Panel::parse(const std::string& text, std::vector<Stage>& out, std::string& error) {
  out.clear();
  const JsonParseResult r = parse_json_limited(text, 8, kMaxFile);
  if (!r.ok()) return error = r.error, false;
  const nlohmann::json* stages = r.value.is_object() ? member_at_path(r.value, "stages") : nullptr;
  if (!stages || !stages->is_array()) return error = "needs \"stages\": a list", false;
  for (size_t i = 0; i < stages->size(); ++i) {
    const nlohmann::json& s = (*stages)[i];
    const std::string where = "stage " + std::to_string(i + 1) + ": ";
    if (!s.is_object()) return error = where + "must be an object", false;
    Stage st;
    st.title = get_string(s, "title");
    st.done = get_string(s, "done");
    for (std::string_view term : split_text(st.done, ',')) {
      term = trim_ascii(term);
      // Tolerates a doubled or trailing comma. Other terms split where the letters end: "hit12"
      // becomes the word "hit" and the number 12. Checking them here reports a typing mistake with
      // its stage, where done() would just return false.
      if (term.empty()) continue;
      size_t k = 0;
      while (k < term.size() && std::isalpha(static_cast<unsigned char>(term[k]))) ++k;
      const IntParse p = parse_int(term.substr(k));
      if (!flags_of(term.substr(0, k)) || !p.ok() || !G::flag_index_ok(p.value))
        return error =
                   where + "\"" + std::string(term) + "\" is not hit, obj, seen, code or door and a number 0 ... 104",
               false;
    }
    const nlohmann::json& hints = get_array(s, "hints");
    for (const nlohmann::json& h : hints) {
      if (!h.is_string()) return error = where + "hints must be a list of texts", false;
      st.hints.push_back(h.get<std::string>());
    }
    if (st.hints.empty()) return error = where + "has no hints", false;
    out.push_back(std::move(st));
  }
  return true;
}

bool Hints_Panel::done(const std::string& terms) {
  // A stage without a condition is never done, so the search stops at it and later stages are not
  // reached.
  if (trim_ascii(terms).empty()) return false;
  for (std::string_view term : split_text(terms, ',')) {
    term = trim_ascii(term);
    if (term.empty()) continue;
    size_t k = 0;
    while (k < term.size() && std::isalpha(static_cast<unsigned char>(term[k]))) ++k;
    const FlagArray* arr = flags_of(term.substr(0, k));
    const IntParse p = parse_int(term.substr(k));
    if (!arr || !p.ok() || !G::get_flag(*arr, p.value, "Hints_Panel done")) return false;
  }
  return true;
}

// Goes by file order: with done, open, done it returns 1. The size of the list means that nothing
// is left, and show() relies on that.
size_t Hints_Panel::next_stage(const std::vector<Stage>& stages) {
  for (size_t i = 0; i < stages.size(); ++i)
    if (!done(stages[i].done)) return i;
  return stages.size();
}

bool Hints_Panel::is_open() const { return panel && panel->active_in_hierarchy(); }

bool Hints_Panel::load() {
  if (loaded_) return !stages_.empty();
  // Set before reading, so a file that fails is tried and logged once, not at each opening.
  loaded_ = true;
  const std::string path = scene().resources().resolve(hints_file);
  const ReadResult r = read_file(path, kMaxFile);
  if (!r.ok() && r.status != ReadStatus::TooLarge) {
    log_warning(node().path() + " Hints_Panel: no hints file " + path);
    return false;
  }
  const bool too_large = r.status == ReadStatus::TooLarge;
  std::string error;
  if (too_large || !parse(r.bytes, stages_, error)) {
    log_warning(path + ": " + (too_large ? std::string("larger than 256 KiB") : error));
    // Removes the stages that parse() had read before it failed; a broken file is dropped whole.
    stages_.clear();
    return false;
  }
  return true;
}

void Hints_Panel::open_fun() {
  load();
  // Worked out at each opening, so progress since the last one counts. With no stages loaded this
  // is 0, equal to the size, and show() writes all_done_text.
  stage_ = next_stage(stages_);
  shown_ = 1;
  show();
  // Activated after show(), so the panel does not appear with the texts of its last use.
  if (SceneNode* p = panel.get()) p->set_active(true);
}

void Hints_Panel::more_fun() {
  if (stage_ < stages_.size() && shown_ < stages_[stage_].hints.size()) ++shown_;
  show();
}

void Hints_Panel::close_fun() {
  if (SceneNode* p = panel.get()) p->set_active(false);
}

void Hints_Panel::show() {
  const bool any = stage_ < stages_.size();
  const Stage* st = any ? &stages_[stage_] : nullptr;
  set_text(title_txt, st ? st->title : std::string("Hints"));
  std::string body;
  if (st) {
    // Earlier hints stay visible, with a blank line between them.
    for (size_t i = 0; i < shown_ && i < st->hints.size(); ++i) body += (i ? "\n\n" : "") + st->hints[i];
  } else {
    body = all_done_text;
  }
  set_text(hint_txt, body);
  set_text(count_txt, st ? "Hint " + std::to_string(shown_) + " of " + std::to_string(st->hints.size()) : "");
  // Hidden at the last hint and when no stage is left; more_fun() checks the same bound itself,
  // since it can also be called by name.
  if (SceneNode* m = more_btn.get()) m->set_active(st && shown_ < st->hints.size());
}

}  // namespace lk
