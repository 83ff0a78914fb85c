// PhotoPuzzle<Cols, Rows>: a photo cut into Cols x Rows tiles "b1" ... on Cols columns and Rows
// rows (photo_tiles.h); the game registers it as Photo_5_3 and Photo_5_4 (Photo_5_3.h,
// Photo_5_4.h). Each size is its own registered class with its own class-wide state.
// The tiles are shuffled when the view first opens; tap one tile, then another, to swap them.
// 0.3 s after a swap the board is tested: solved when every tile is back on its own slot, and
// the finished photo stays 1.5 s before the view closes. Any two tiles may swap unless the
// scene sets move_condition, which allows neighbours only (a refused pair buzzes and shakes).
// The skip button is offered after 10 s.
//
// Scene data: Skip, swap_image (the photo's picture), move_condition. Leaving the view drops
// the selection and finishes a swap in flight at once; the tiles stay where they are for the
// next visit, and the test left pending still runs (it may record the success).
#pragma once

#include <cstddef>
#include <string>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/grid/photo_tiles.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

template <int Cols, int Rows>
class PhotoPuzzle : public Behaviour {
  static_assert(Cols > 0 && Cols < 10 && Rows > 0 && Rows < 10, "the class name holds one digit a side");

 public:
  static constexpr int kCols = Cols;
  static constexpr int kRows = Rows;
  // The registered name, "Photo_<Cols>_<Rows>", for log lines.
  static constexpr char kClass[] = {'P', 'h', 'o', 't', 'o', '_', char('0' + Cols), '_', char('0' + Rows), '\0'};

  // ---- scene data
  bool Skip = true;
  std::string swap_image;
  bool move_condition = false;

  // ---- fixed values
  int total_objects = kCols * kRows;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool skip_val = false;
  bool move = true;
  NodeRef current_target;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<PhotoPuzzle>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void pos_fun();
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  const puzzles::grid::PhotoTiles& tiles() const { return tiles_; }
  puzzles::grid::PhotoTiles& tiles() { return tiles_; }

 private:
  puzzles::grid::PhotoTiles tiles_;
  puzzles::PuzzleFrame frame_{{.cls = kClass, .skip_alert = false}};
};

// The sizes the game uses, instantiated once in PhotoPuzzle.cpp.
extern template class PhotoPuzzle<5, 3>;
extern template class PhotoPuzzle<5, 4>;

}  // namespace lk
