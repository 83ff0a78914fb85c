// Internals of the scene check shared by its rule files.
#pragma once

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/tools/scene_check.h"
#include "host/scene/node.h"
#include "host/scene/scene.h"

namespace lk::check {

struct Checker {
  Scene& scene;
  const nlohmann::json& settings;
  CheckReport report;

  void error(const SceneNode* n, std::string msg);
  void warn(const SceneNode* n, std::string msg);
  // A finding that is neither error nor warning (a solver's result), listed as "note:".
  void note(const SceneNode* n, std::string msg);
  // The node at `path` from the root, or an error naming what needs it.
  SceneNode* need(const std::string& path, const std::string& why);
  // Every behaviour of the registered class `cls` with its node, in tree order.
  std::vector<std::pair<SceneNode*, Behaviour*>> all(std::string_view cls);
  // A clue or removal list: every piece a flag number (1 ... 104, or 0 ... 104 with allow_zero).
  void numbers(const SceneNode& n, const std::string& field, const std::string& text, bool allow_zero = false);
  // Whether an object "obj" + item (with Object_Collect) is in the scene: the only way an item
  // reaches the bar.
  bool collectable(int item);
  // A removal list (iobj_remove): numbers() and, for the first two items (those the game takes
  // out), an object that gives each; otherwise the removal fails in play with an error line.
  void removals(const SceneNode& n, const std::string& field, const std::string& text);
  // An item taken out of the bar that no object gives.
  void uncollectable_removal(const SceneNode& n, const std::string& field, int item);
  // A condition list: every term a keyword and a number 0 ... 104.
  void conditions(const SceneNode& n, const std::string& field, const std::string& text);
};

std::string path_of(const SceneNode& n);
// A behaviour field by its registered name, as scene data would write it (null when unknown).
nlohmann::json field(const Behaviour& b, std::string_view name);
// True when the node or a descendant draws something.
bool has_picture(const SceneNode& n);
// The number after `prefix` in the node's name ("zoom12" -> 12), or -1.
int view_number(const SceneNode& n, const char* prefix);

void structure_rules(Checker& c);
void room_rules(Checker& c);
void inventory_rules(Checker& c);
void puzzle_rules(Checker& c);
void release_rules(Checker& c);
void grid_rules(Checker& c);    // check_grid.cpp
void swap_rules(Checker& c);    // check_swap.cpp
void banner_rules(Checker& c);  // check_banner.cpp
// The swap boards' search stops after this many positions ("not settled"); tests lower it.
constexpr size_t kSwapSearchBound = 400000;
size_t set_swap_search_bound(size_t positions);  // returns the previous bound
void text_rules(Checker& c);                     // scene_check_texts.cpp
void hints_rules(Checker& c);                    // scene_check_texts.cpp

}  // namespace lk::check
