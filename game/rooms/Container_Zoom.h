// Container_Zoom: declares the container views. Text k ("12,5,7") describes the view "inner" + k
// of the zoom container: the first piece is the item that opens it, further pieces are clue
// numbers set when it opens. The first frame appends every piece, as text, to
// Global::inner_arr[k]; the lists are shared and never cleared, so a second Container_Zoom adds
// behind the first one's pieces.
//
// Alongside the texts, inner_vals[k] keeps the same pieces read as numbers (−1 for a piece that
// is not a number in 0 ... 104, logged once); compare items and clues through these, so " 12"
// and "012" name item 12.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Container_Zoom : public Behaviour {
 public:
  std::string inner1, inner2, inner3, inner4, inner5, inner6, inner7, inner8, inner9, inner10;

  static inline BehaviourRef<lk::Global> Global;
  static inline std::array<std::vector<int>, 11> inner_vals{};

  static void bind(Binder<Container_Zoom>& b);

  void on_first_frame() override;

  // The container view (1 ... 10) whose list starts with `item`, or 0 when none does.
  static int container_of_item(int item);
  // The clue numbers of container view k (its valid pieces after the first).
  static std::vector<int> container_clues(int k);

 private:
  const std::string& text(int k) const;
};

}  // namespace lk
