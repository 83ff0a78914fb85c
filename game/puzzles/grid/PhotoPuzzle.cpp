/*
 * Runs a tile-swapping photo puzzle from pointer hit to solved view. on_frame passes a hit through
 * current_target to click_fun, which hands it to tiles_; a swap schedules check_fun, and a success
 * schedules open_fun. The move flag closes input between the swap and its test, while tickets from
 * frame_ tie the delayed calls to the visit that made them. The tiles must be started before
 * pos_fun lays them out or a tap can count.
 */
#include "game/puzzles/grid/PhotoPuzzle.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace grid = puzzles::grid;

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::bind(Binder<PhotoPuzzle>& b) {
  b.field("Skip", &PhotoPuzzle::Skip)
      .field("swap_image", &PhotoPuzzle::swap_image)
      .field("move_condition", &PhotoPuzzle::move_condition);
  b.op("click_fun", &PhotoPuzzle::click_fun)
      .op("pos_fun", &PhotoPuzzle::pos_fun)
      .op("check_fun", &PhotoPuzzle::check_fun)
      .op("skip_fun", &PhotoPuzzle::skip_fun)
      .op("skip_visible", &PhotoPuzzle::skip_visible)
      .op("open_fun", &PhotoPuzzle::open_fun);
  b.reset([] { Global = {}; });
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::on_first_frame() {
  Global = G::find_global(node());
  tiles_.start(*this, total_objects, kRows, swap_image);
  // The tiles' Property records its slot on its own first frame, in the next frame.
  invoke(this, &PhotoPuzzle::pos_fun, 0.01f);
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::on_activate() {
  Global = G::find_global(node());
  // Only a true result from activate schedules the skip button, so the delay is counted from this
  // activation and not from the first frame.
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &PhotoPuzzle::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  // Tiles are recognised by their Property; the skip node is let through by name because it need
  // not carry one.
  if (!hit || (!hit->get<Property>() && hit->name() != "skip")) return;
  current_target = hit;
  click_fun();
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  tiles_.leave(*this);
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::click_fun() {
  SceneNode* t = current_target.get();
  if (!t) return;
  if (t->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  // This test comes after the skip branch, so skip works even when the tiles have not started.
  if (!tiles_.started()) return;
  // Input closes only for a tap that starts a swap. After any other result move stays true, so the
  // next tap can follow at once.
  if (tiles_.tap(*this, Global.get(), *t, move_condition) == grid::PhotoTiles::Tap::Swapping) {
    move = false;
    invoke(this, &PhotoPuzzle::check_fun, 0.3f, frame_.ticket());
  }
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::pos_fun() {
  tiles_.lay_out();
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::check_fun(puzzles::Ticket t) {
  // Also for a visit that has ended: leaving finished the swap, so this only counts (and may
  // record the success of the view it was made in).
  int count = 0;
  if (!skip_val) {
    // The swap is completed before slots_now is read, so the count rests on the final arrangement
    // and not on one halfway through.
    tiles_.finish_swap();
    const std::vector<int> val = tiles_.slots_now();
    std::string line;
    for (int v : val) line += std::to_string(v + 1) + ",";
    log_info(line);
    count = grid::photo_placed(val);
  }
  log_info("cnt..." + std::to_string(count));
  // On the 5 x 3 board total_objects is 15, so a count of 13 reopens input below. A skip passes
  // with count still 0, but it too must get through the clue gate.
  if ((count >= total_objects || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &PhotoPuzzle::open_fun, 1.5f, t);
    return;
  }
  move = true;
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::skip_fun() {
  // Set here as well as in click_fun because skip_fun is also bound as an operation of its own;
  // without the flag check_fun would count tiles.
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &PhotoPuzzle::check_fun, 0.1f, frame_.ticket());
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::skip_visible() {
  frame_.skip_visible(*this, Global.get());
}

template <int Cols, int Rows>
void PhotoPuzzle<Cols, Rows>::open_fun(puzzles::Ticket t) {
  frame_.open(*this, Global.get(), t);
}

// The member bodies live in this source file, so a further size needs its own line here and a
// matching extern declaration in the header.
template class PhotoPuzzle<5, 3>;
template class PhotoPuzzle<5, 4>;

}  // namespace lk
