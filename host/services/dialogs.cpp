/*
 * Draws a modal dialog from overlay nodes and turns pointer taps and keys into a single answer.
 * show stores the request, builds the layer and borrows the scene's focus hint; a driver node
 * added by attach then runs tick to read the keys. Button taps go through answer and keys through
 * tick, and both finish in close_with, which removes the layer, restores the hint and calls the
 * callback. Button indices 0 to 2 match DialogAnswer, the labels and kButtonNames, so their order
 * must stay the same.
 */
#include "host/services/dialogs.h"

#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/overlay.h"

namespace lk {

namespace {
constexpr const char* kButtonNames[3] = {"accept", "neutral", "decline"};
constexpr Color kFocus{0.95f, 0.65f, 0.15f, 1}, kNormal{0.22f, 0.45f, 0.85f, 1};
}  // namespace

void EngineDialogs::attach(Scene& scene) {
  scene_ = &scene;
  layer_ = NodeRef();
  open_ = false;
  SceneNode& d = scene.root().add_child("dialog_service");
  d.add<overlay::Driver>().tick = [this](float) { tick(); };
  driver_ = &d;
}

bool EngineDialogs::show(DialogRequest request, std::function<void(DialogAnswer)> done) {
  if (open_) {
    log_info("dialog \"" + request.title + "\" refused: another dialog is open");
    return false;
  }
  request_ = std::move(request);
  done_ = std::move(done);
  open_ = true;
  ++shown_;
  opened_frame_ = scene_ ? scene_->clock().frame : 0;
  // With labels {"", "Later", "No"} and focus Accept, the focus starts at 1. With no label at all
  // it stays -1, and Enter and Space do nothing.
  focus_ = drawn(int(request_.focus)) ? int(request_.focus) : -1;
  for (int i = 0; i < 3 && focus_ < 0; ++i)
    if (drawn(i)) focus_ = i;
  // Without a scene nothing is drawn, but the request is open and answer() can still close it.
  if (!scene_) return true;
  // The dialog is modal: a press held when it opens ends now, so its release acts on nothing.
  scene_->input().pointer_cancel();

  SceneNode& layer = overlay::make_layer(*scene_, "dialog", overlay::kDialogOrder, {0, 0, 0, 0.55f});
  layer_ = &layer;
  const int o = overlay::kDialogOrder;
  SceneNode& panel = overlay::add_panel(layer, "panel", {0, 0}, {720, 320}, {0.96f, 0.96f, 0.97f, 1}, o + 1);
  overlay::add_label(panel, "title", request_.title, {0, 110}, 40, o + 2, {0.1f, 0.1f, 0.12f, 1});
  SceneNode& msg = overlay::add_label(panel, "message", request_.message, {0, 30}, 28, o + 2, {0.2f, 0.2f, 0.25f, 1});
  msg.text()->box = {660, 100};
  int count = 0;
  for (int i = 0; i < 3; ++i) count += drawn(i);
  // Centres the row on the panel. Two buttons: total 2 × 200 + 20 = 420, so the centres are at
  // -210 + 100 = -110 and at 110. Three take 640 of the panel's 720.
  const float w = 200, gap = 20, total = count * w + (count - 1) * gap;
  float x = -total / 2 + w / 2;
  for (int i = 0; i < 3; ++i) {
    if (!drawn(i)) continue;
    const DialogAnswer a = DialogAnswer(i);
    overlay::add_button(panel, kButtonNames[i], request_.labels[size_t(i)], {x, -100}, {w, 64}, o + 3,
                        [this, a] { answer(a); });
    x += w + gap;
  }
  // Keyboard play starts on the focused button; it goes back where it was when the dialog closes.
  focus_before_ = scene_->focus_hint();
  move_focus(0);
  return true;
}

bool EngineDialogs::answer(DialogAnswer a) {
  if (!open_ || !drawn(int(a))) return false;
  close_with(a);
  return true;
}

void EngineDialogs::close_with(DialogAnswer a) {
  // The callback runs last, with open_ already false and done_ moved out, so it may call show()
  // for a follow-up dialog without being refused or having the new callback cleared.
  open_ = false;
  if (scene_) {
    overlay::remove(*scene_, layer_);
    scene_->set_focus_hint(focus_before_.get());
  }
  focus_before_ = NodeRef();
  layer_ = NodeRef();
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(a);
}

void EngineDialogs::move_focus(int dir) {
  if (focus_ < 0) return;
  // Steps over buttons that are not drawn. Running off the end can leave focus_ on an undrawn one,
  // and the loop after this walks it back: with only accept and neutral drawn, Right from 1
  // reaches 2, then (2 + 2) % 3 = 1. That loop ends because focus_ is 0 or more only when some
  // button is drawn. A `dir` of 0 just refreshes the colours and the hint.
  for (int step = 0; dir != 0 && step < 3; ++step) {
    const int next = focus_ + dir;
    if (next < 0 || next > 2) break;
    focus_ = next;
    if (drawn(focus_)) break;
  }
  while (!drawn(focus_)) focus_ = (focus_ + 2) % 3;
  if (!layer_) return;
  for (int i = 0; i < 3; ++i)
    if (SceneNode* b = layer_->find(std::string("panel/") + kButtonNames[i]); b && b->sprite()) {
      b->sprite()->color = i == focus_ ? kFocus : kNormal;
      if (i == focus_) scene_->set_focus_hint(b);
    }
}

void EngineDialogs::tick() {
  if (!open_ || !scene_) return;
  // The key that opened the dialog (the back key) must not also answer it.
  if (scene_->clock().frame == opened_frame_) return;
  // The keyboard focus ring, when one is in use, says which button is focused.
  if (SceneNode* hint = scene_->focus_hint(); hint && layer_)
    for (int i = 0; i < 3; ++i)
      if (i != focus_ && drawn(i) && layer_->find(std::string("panel/") + kButtonNames[i]) == hint) {
        // Adopted before the keys are read, so Enter answers with the button the ring is on.
        focus_ = i;
        move_focus(0);
      }
  const Input& in = scene_->input();
  if (in.key_went_down(Key::Left)) move_focus(-1);
  if (in.key_went_down(Key::Right)) move_focus(1);
  // Read after the arrows, so an arrow and Enter in the same frame answer with the newly focused
  // button. The else keeps Back in that frame from closing a second time.
  if (in.key_went_down(Key::Enter) || in.key_went_down(Key::Space)) {
    if (focus_ >= 0) close_with(DialogAnswer(focus_));
  } else if (in.back_went_down() && drawn(int(DialogAnswer::Decline))) {
    close_with(DialogAnswer::Decline);
  }
}

}  // namespace lk
