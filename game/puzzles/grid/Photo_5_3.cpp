/*
 * Drives the board of 5 columns and 3 rows, from building the tiles to opening the solved view.
 * The first frame starts tiles_ and schedules the layout; after that on_frame feeds hits to
 * click_fun, and check_fun decides between success and another turn. Skipping joins the same path
 * at check_fun with skip_val set, so both ways of finishing share one clue gate and one success
 * call.
 */
#include "game/puzzles/grid/Photo_5_3.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace grid = puzzles::grid;

void Photo_5_3::bind(Binder<Photo_5_3>& b) {
  b.field("Skip", &Photo_5_3::Skip)
      .field("swap_image", &Photo_5_3::swap_image)
      .field("move_condition", &Photo_5_3::move_condition);
  b.op("click_fun", &Photo_5_3::click_fun)
      .op("pos_fun", &Photo_5_3::pos_fun)
      .op("check_fun", &Photo_5_3::check_fun)
      .op("skip_fun", &Photo_5_3::skip_fun)
      .op("skip_visible", &Photo_5_3::skip_visible)
      .op("open_fun", &Photo_5_3::open_fun);
  b.reset([] { Global = {}; });
}

void Photo_5_3::on_first_frame() {
  Global = G::find_global(node());
  // The tile count and the row count go in together: total_objects is 5 * 3 = 15 and kRows is 3.
  tiles_.start(*this, total_objects, kRows, swap_image);
  // The tiles' Property records its slot on its own first frame, in the next frame.
  invoke(this, &Photo_5_3::pos_fun, 0.01f);
}

void Photo_5_3::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &Photo_5_3::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Photo_5_3::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip")) return;
  current_target = hit;
  click_fun();
}

void Photo_5_3::on_deactivate() {
  // When the frame reports false the tiles are left alone, so neither the selection nor a running
  // swap is touched.
  if (!frame_.deactivate(Global.get())) return;
  tiles_.leave(*this);
}

void Photo_5_3::click_fun() {
  SceneNode* t = current_target.get();
  if (!t) return;
  if (t->name() == "skip") {
    // Closing input here keeps on_frame from starting a swap in the 0.1 s before check_fun runs.
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  if (!tiles_.started()) return;
  if (tiles_.tap(*this, Global.get(), *t, move_condition) == grid::PhotoTiles::Tap::Swapping) {
    move = false;
    // The ticket is taken now, at the swap, so that check_fun can credit the visit in which the
    // swap was made even if it runs later.
    invoke(this, &Photo_5_3::check_fun, 0.3f, frame_.ticket());
  }
}

void Photo_5_3::pos_fun() { tiles_.lay_out(); }

void Photo_5_3::check_fun(puzzles::Ticket t) {
  // Also for a visit that has ended: leaving finished the swap, so this only counts (and may
  // record the success of the view it was made in).
  int count = 0;
  if (!skip_val) {
    tiles_.finish_swap();
    const std::vector<int> val = tiles_.slots_now();
    std::string line;
    // Slots are 0-based in the code and 1-based in the log: values 0, 2, 1 are written as
    // "1,3,2,".
    for (int v : val) line += std::to_string(v + 1) + ",";
    log_info(line);
    count = grid::photo_placed(val);
  }
  log_info("cnt..." + std::to_string(count));
  if ((count >= total_objects || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &Photo_5_3::open_fun, 1.5f, t);
    // Returns without setting move, so a finished board takes no more taps while open_fun is
    // pending. A closed gate does not come this way and reopens input below.
    return;
  }
  move = true;
}

void Photo_5_3::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &Photo_5_3::check_fun, 0.1f, frame_.ticket());
}

void Photo_5_3::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Photo_5_3::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

}  // namespace lk
