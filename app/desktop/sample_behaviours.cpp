/*
 * A tappable sample shape: a press shrinks it, moves it to its next colour and raises a count
 * shared by all shapes, and a release or cancel restores its size.
 */
#include "app/desktop/sample_behaviours.h"

#include <string>
#include <vector>

#include "host/scene/registry.h"

namespace lk {
namespace {

class Sample_Tap : public Behaviour {
 public:
  std::vector<Color> colors;  // cycled through, one step per tap
  NodeRef counter;            // text node that shows the number of taps of all shapes
  std::string label = "taps";

  static inline int taps = 0;

  static void bind(Binder<Sample_Tap>& b) {
    b.field("colors", &Sample_Tap::colors);
    b.field("counter", &Sample_Tap::counter);
    b.field("label", &Sample_Tap::label);
    // The count is static and outlives a scene, so it needs this reset to start again from 0.
    b.reset([] { Sample_Tap::taps = 0; });
  }

  void on_press(const PointerEvent&) override {
    node().local_scale = {0.9f, 0.9f, 1};
    if (Sprite* s = node().sprite(); s && !colors.empty()) {
      // Steps before use: with three colours the taps show 1, 2, 0. The empty check above prevents
      // a modulo by zero.
      next_ = (next_ + 1) % colors.size();
      s->color = colors[next_];
    }
    ++taps;
    if (SceneNode* c = counter.get())
      if (Text* t = c->text()) t->text = label + ": " + std::to_string(taps);
  }
  void on_release(const PointerEvent&) override { node().local_scale = {1, 1, 1}; }
  void on_cancel() override { node().local_scale = {1, 1, 1}; }

 private:
  size_t next_ = 0;
};

}  // namespace

void register_sample_classes() { register_class<Sample_Tap>("Sample_Tap"); }

}  // namespace lk
