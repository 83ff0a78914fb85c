/*
 * Works out where pieces can slide in a maze of numbered holes. maze_occupancy turns the pieces'
 * positions into a per-hole table, maze_neighbour tests a single step against it, and maze_slide
 * repeats that step until it fails. The table is a snapshot, so it must be built again after a
 * piece moves.
 */
#include "game/puzzles/grid/maze_rules.h"

namespace lk::puzzles::grid {

const Maze& fixed_maze() {
  static const Maze m{6,
                      {
                          0, 0, 3, 0, 0, 0,  //
                          1, 0, 3, 4, 0, 0,  //
                          0, 2, 3, 0, 5, 6,  //
                          0, 2, 0, 0, 5, 6,  //
                          1, 2, 3, 0, 5, 6,  //
                          1, 0, 3, 4, 0, 6,  //
                          1, 2, 3, 4, 0, 6,  //
                      },
                      {9},
                      {33}};
  return m;
}

std::vector<int> maze_occupancy(const Maze& m, const std::vector<int>& pos) {
  std::vector<int> occ(std::size_t(m.holes()), -1);
  for (std::size_t j = 0; j < pos.size(); ++j)
    if (pos[j] >= 0 && pos[j] < m.holes()) occ[std::size_t(pos[j])] = int(j);
  return occ;
}

int maze_step(const Maze& m, int dir) {
  switch (dir) {
    case 0:
      return -1;
    case 1:
      return 1;
    case 2:
      return -m.row_count;
    default:
      return m.row_count;
  }
}

int maze_neighbour(const Maze& m, const std::vector<int>& occ, int from, int dir) {
  if (!m.open(from) || dir < 0 || dir > 3) return -1;
  const int h = from + maze_step(m, dir);
  if (!m.open(h) || occ[std::size_t(h)] >= 0) return -1;
  // Stops a slide from wrapping: holes 29 and 30 are adjacent numbers and both open in the fixed
  // maze, but lie on rows 5 and 6.
  const bool same = dir <= 1 ? m.row(h) == m.row(from) : m.col[std::size_t(h)] == m.col[std::size_t(from)];
  return same ? h : -1;
}

int maze_slide(const Maze& m, const std::vector<int>& occ, int from, int dir) {
  int dest = -1;
  // In the fixed maze, left from hole 9 reaches 8 and stops, since 7 is blocked.
  for (int h = from; (h = maze_neighbour(m, occ, h, dir)) >= 0;) dest = h;
  return dest;
}

bool maze_solved(const Maze& m, const std::vector<int>& pos) {
  // Pieces beyond the answer list are ignored; a missing piece makes the maze unsolved.
  for (std::size_t j = 0; j < m.answer.size(); ++j)
    if (j >= pos.size() || pos[j] != m.answer[j]) return false;
  return true;
}

}  // namespace lk::puzzles::grid
