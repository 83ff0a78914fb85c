// Native-style dialogs: a title, a message and up to three buttons (accept, neutral, decline).
// An empty label draws no button. The answer arrives once, on the main thread, after the dialog
// has closed. One dialog at a time: a request while one is open is refused (returns false), so a
// held back key cannot stack exit dialogs.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "host/scene/node.h"

namespace lk {

class Scene;

enum class DialogAnswer { Accept = 0, Neutral = 1, Decline = 2 };

struct DialogRequest {
  std::string title, message;
  std::array<std::string, 3> labels;  // accept, neutral, decline
  // The button the keyboard focus starts on (the first drawn one when this one is not drawn).
  DialogAnswer focus = DialogAnswer::Accept;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual bool show(DialogRequest request, std::function<void(DialogAnswer)> done) = 0;
  virtual bool showing() const = 0;
};

// The engine's own dialog layer: a modal layer "dialog" under the scene root with the nodes
// "dialog/panel/title", "dialog/panel/message" and a button per non-empty label
// ("dialog/panel/accept", "neutral", "decline"). Pointer: tap a button. Keys: Left/Right move the
// focus among the drawn buttons, Enter or Space presses the focused one (the request's `focus`), Escape
// or Back presses decline when it is drawn.
class EngineDialogs : public DialogService {
 public:
  void attach(Scene& scene);
  bool show(DialogRequest request, std::function<void(DialogAnswer)> done) override;
  bool showing() const override { return open_; }

  // ---- for tests and tools
  const DialogRequest& current() const { return request_; }
  // Presses a button as the player would; false when no dialog is open or it has no such button.
  bool answer(DialogAnswer a);
  int shown_count() const { return shown_; }
  int focused() const { return focus_; }

 private:
  void tick();
  void close_with(DialogAnswer a);
  bool drawn(int i) const { return !request_.labels[size_t(i)].empty(); }
  void move_focus(int dir);

  Scene* scene_ = nullptr;
  NodeRef layer_, driver_;
  NodeRef focus_before_;  // the scene's focus hint before the dialog opened
  DialogRequest request_;
  std::function<void(DialogAnswer)> done_;
  bool open_ = false;
  int focus_ = 0;
  int shown_ = 0;
  unsigned long long opened_frame_ = 0;
};

}  // namespace lk
