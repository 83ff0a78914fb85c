// Property: general-purpose values of a node for the puzzles (each puzzle says what it keeps in
// them) and the node's starting placement, captured once at its first frame so a puzzle can put
// its pieces back. A Property added at run time captures on the next frame, before that frame's
// delayed calls.
#pragma once

#include <string>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Property : public Behaviour {
 public:
  int val = 0;
  int pro = 0;
  int pos = 0;
  int row = 0;
  int col = 0;
  int have_box = 0;
  Vec3 scale{1, 1, 1};     // captured: local scale at the first frame
  Vec3 position{0, 0, 0};  // captured: local position at the first frame
  Vec3 rotation{0, 0, 0};  // captured: local angles at the first frame
  int sort_order = 0;      // captured when the node has a sprite; otherwise the scene value stays
  std::string id;
  NodeRef clip_mc;
  float rot_val = 0;

  static void bind(Binder<Property>& b);

  void on_first_frame() override;
};

}  // namespace lk
