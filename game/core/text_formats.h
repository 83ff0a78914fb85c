// The three short texts that scene data sets on behaviours, each read by exactly one reader
// here: removal lists (items used up), condition lists (progress tests) and clue lists (clue
// flags to set). Every caller (rooms, views, doors, objects, targets, puzzles) goes through these.
//
// Pieces are read with the game's one number parser (ASCII spaces trimmed, full match). A piece
// that is not a usable number is logged once at error level with `where` (node path and field)
// and treated as absent; nothing here ever indexes outside the 105-flag arrays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

class Global;
class SceneNode;

namespace text {

// "<node path> <Class>.<field>": the place of a scene text, for the log lines about it.
std::string where(const SceneNode& n, std::string_view cls, std::string_view field);

// "True"/"False", as the game's log lines and overlay texts write flags.
inline const char* bool_text(bool b) { return b ? "True" : "False"; }

// "" or "0" (spaces around allowed): the empty list of the removal and condition formats.
bool is_empty_list(std::string_view text);

// Removal list ("15,3"): the item removed half a second later (`first`) and the item removed at
// once (`second`). Only the first two pieces count; later ones are ignored. A piece that is
// empty, not a number, outside 1 ... 104, or 0 (the empty box is never removed) is absent.
struct RemovalList {
  std::optional<int> first, second;
  bool empty() const { return !first && !second; }
};
RemovalList read_removal_list(std::string_view text, std::string_view where);

// Condition list ("obj5,code12,door3"): true when every term holds. A term is a keyword ("obj",
// "seen", "code", "door") and the first run of digits in it, tested against obj_arr, seen_arr,
// code_arr or door_arr. A term without a keyword or without a number, or with a number outside
// 0 ... 104, does not hold; an empty term (as after a trailing ",") never holds. The caller
// decides what the empty list ("" / "0") means before asking.
bool condition_list_holds(std::string_view text, std::string_view where);

// Clue list ("3,8"): the clue numbers in order; unusable pieces are skipped (one line each).
std::vector<int> read_clue_list(std::string_view text, std::string_view where);
// Sets seen_arr of every listed clue and writes the save file once per clue (when `g` is set).
void apply_clue_list(std::string_view text, Global* g, std::string_view where);

}  // namespace text
}  // namespace lk
