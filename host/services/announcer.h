// What a screen reader should say: the name of the thing the keyboard focus moves to, the words
// of the focused control when they change under the ring (a setting button's new value), the
// title and message of an engine dialog when it opens, and every caption the game shows (a shown
// text node tagged "Caption", each time its text appears or changes). The platform speaks it: the
// web page writes it into an ARIA live region; the desktop has no reader bridge yet and the
// headless host records it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/scene/node.h"

namespace lk {

class Scene;
class KeyFocus;
class EngineDialogs;

class Announcer {
 public:
  std::function<void(const std::string&)> speak;

  // Announces focus changes of `keys` (it takes its on_focus_change) and the dialogs of `dialogs`
  // (either may be null).
  void attach(Scene& scene, KeyFocus* keys, EngineDialogs* dialogs);
  // Looks for new dialogs and captions; call once per frame (it scans the tree a few times a
  // second, not every frame).
  void poll();
  void say(const std::string& text);

  const std::vector<std::string>& said() const { return said_; }  // the last lines, for tests

 private:
  void check_dialog();  // says a dialog once when it opens
  void check_focused_words();
  Scene* scene_ = nullptr;
  KeyFocus* keys_ = nullptr;
  EngineDialogs* dialogs_ = nullptr;
  bool dialog_was_open_ = false;
  int frames_ = 0;
  struct Shown {
    NodeRef node;
    std::string text;
  };
  std::vector<Shown> captions_;
  Shown focused_;  // the focused control and its words as last seen
  std::vector<std::string> said_;
};

}  // namespace lk
