// Global: taking used items out of the inventory.
#include <algorithm>
#include <string>

#include "game/core/Global.h"
#include "game/core/text_formats.h"
#include "game/inventory/box_add.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

void Global::bind_inventory(Binder<Global>& b) {
  b.op("iobj_remove_global", &Global::iobj_remove_global)
      .op("iobj_remove_fun", &Global::iobj_remove_fun)
      .op("iobj_remove_conditions", &Global::iobj_remove_conditions)
      // The delayed removal keeps the name the game gives it; it carries its own item.
      .op("iobj_remove_global", &Global::iobj_remove_item);
}

void Global::iobj_remove_conditions(std::string cond_str, std::string iobj_str) {
  if (remove_listed_items(cond_str, iobj_str)) SaveGame();
}

bool Global::remove_listed_items(std::string_view cond_str, std::string_view iobj_str) {
  if (text::is_empty_list(iobj_str)) return false;
  if (!text::is_empty_list(cond_str) && !text::condition_list_holds(cond_str, "Global.iobj_remove_conditions cond_str"))
    return false;
  const text::RemovalList list = text::read_removal_list(iobj_str, "Global.iobj_remove_conditions iobj_str");
  if (list.first) remove_iobj = *list.first;
  const bool removed = list.second && take_item_out(*list.second);
  if (list.first) invoke(this, &Global::iobj_remove_item, 0.5f, *list.first);
  return removed;
}

void Global::iobj_remove_fun(int remove_val) {
  if (take_item_out(remove_val)) SaveGame();
}

bool Global::take_item_out(int remove_val) {
  if (remove_val == 0) {
    log_error("inventry obj remove problem....0 (the empty box is never removed)");
    return false;
  }
  const auto it = std::find(inv_arr.begin(), inv_arr.end(), remove_val);
  if (it == inv_arr.end()) {
    log_error("inventry obj remove problem...." + std::to_string(remove_val));
    return false;
  }
  Play_Sound("iobj_remove_snd");
  // The box is found by what it shows: while an icon flies, or after a removal earlier in the
  // same frame, the column's children do not line up with inv_arr.
  SceneNode* box = box_add::box_of_item(Boxes.get(), remove_val);
  // A container item whose own view is open has its picture hidden; the close would show it again.
  SceneNode* inner = current_inner_box.get();
  if (inner && inner->sibling_index() == remove_val) {
    if (!box && inner->parent() && inner->parent()->parent() == Boxes.get()) box = inner->parent();
    current_inner_box = NodeRef();
  }
  if (lk::box_add* bar = box_add::of(this))
    if (box) bar->i_remove(box);
  inv_arr.erase(it);
  return true;
}

void Global::iobj_remove_global() { iobj_remove_fun(remove_iobj); }

void Global::iobj_remove_item(int item) { iobj_remove_fun(item); }

}  // namespace lk
