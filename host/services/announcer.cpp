/*
 * Collects lines for a screen reader and passes them to `speak`. Focus changes arrive at once
 * through the hook set in attach; poll finds the rest by comparing the dialog state, the focused
 * control's words and the visible captions with what it saw before. All of them end in say, which
 * also keeps the latest lines.
 */
#include "host/services/announcer.h"

#include "host/scene/key_focus.h"
#include "host/scene/scene.h"
#include "host/services/dialogs.h"

namespace lk {
namespace {

constexpr int kPollFrames = 10;  // about six scans a second at 60 frames per second
constexpr size_t kKeptLines = 64;

void find_captions(SceneNode& n, std::vector<SceneNode*>& out) {
  // Skips the whole branch, so a caption hidden during a scan is forgotten and is said again when
  // it returns.
  if (!n.active_in_hierarchy()) return;
  if (n.tag == "Caption" && n.text() && !n.text()->text.empty()) out.push_back(&n);
  for (auto& c : n.children()) find_captions(*c, out);
}

}  // namespace

void Announcer::attach(Scene& scene, KeyFocus* keys, EngineDialogs* dialogs) {
  scene_ = &scene;
  dialogs_ = dialogs;
  keys_ = keys;
  captions_.clear();
  focused_ = {};
  dialog_was_open_ = false;
  if (keys)
    keys->on_focus_change = [this](SceneNode* n) {
      check_dialog();  // a dialog that takes the focus is read before its focused button
      if (n) say(KeyFocus::readable_name(*n));
    };
}

void Announcer::check_dialog() {
  if (!dialogs_) return;
  const bool open = dialogs_->showing();
  if (open && !dialog_was_open_) {
    const DialogRequest& d = dialogs_->current();
    say(d.message.empty() ? d.title : d.title + ". " + d.message);
  }
  dialog_was_open_ = open;
}

void Announcer::check_focused_words() {
  SceneNode* f = keys_ ? keys_->focused() : nullptr;
  const Text* t = f ? control_text(*f) : nullptr;
  static const std::string no_words;
  const std::string& words = t ? t->text : no_words;
  const bool same_node = focused_.node.get() == f;
  if (same_node && words == focused_.text) return;  // the usual frame: nothing to copy
  // When the focus has moved, the hook has announced the new control; here its words are only
  // recorded.
  if (f && same_node) say(words);
  focused_ = {f, words};
}

void Announcer::say(const std::string& text) {
  if (text.empty()) return;
  said_.push_back(text);
  if (said_.size() > kKeptLines) said_.erase(said_.begin());
  if (speak) speak(text);
}

void Announcer::poll() {
  if (!scene_) return;
  check_dialog();
  check_focused_words();
  if (++frames_ < kPollFrames) return;
  frames_ = 0;
  std::vector<SceneNode*> now;
  find_captions(scene_->root(), now);
  std::vector<Shown> next;
  for (SceneNode* n : now) {
    const std::string& text = n->text()->text;
    bool known = false;
    // Node and text must both match: the same words on another node are said again.
    for (const Shown& s : captions_) known = known || (s.node.get() == n && s.text == text);
    if (!known) say(text);
    next.push_back({n, text});
  }
  captions_ = std::move(next);
}

}  // namespace lk
