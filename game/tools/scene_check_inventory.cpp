// Scene check rules for objects, the inventory bar, item pictures and hit targets.
#include <map>

#include "game/tools/scene_check_detail.h"

namespace lk::check {

namespace {

// The child at index `item` of a picture holder (iBox, tween_mc) must show that item.
void item_picture(Checker& c, const SceneNode* holder, const char* holder_name, int item, const SceneNode& user) {
  // A null holder ends the check without a finding. structure_rules already reports an unset
  // Global.iBox or Global.tween_mc, so the cause is not repeated for each item.
  if (!holder) return;
  // The item number is itself the child index, so item 5 needs at least six children. The cast
  // turns a negative number into a huge index, which ends here instead of reaching child(). That
  // matters because inventory_rules passes hit_arr numbers on even after reporting them as out of
  // range.
  if (size_t(item) >= holder->child_count()) {
    c.error(&user, "item " + std::to_string(item) + " has no picture in " + holder_name + " (it has " +
                       std::to_string(holder->child_count()) + " children)");
    return;
  }
  const SceneNode* pic = holder->child(size_t(item));
  // Index and name must agree. One picture inserted in the middle shifts the later ones, so child
  // 7 may turn out to be named "6", which is caught here.
  if (pic->name() != std::to_string(item)) {
    c.error(&user, "item " + std::to_string(item) + " has no picture in " + holder_name + " (its child " +
                       std::to_string(item) + " is \"" + pic->name() + "\")");
    return;
  }
  if (!has_picture(*pic))
    c.error(pic, "the picture of item " + std::to_string(item) + " in " + holder_name + " draws nothing");
}

}  // namespace

void inventory_rules(Checker& c) {
  // Both holders stay null when the root has no Global or the reference is unset. The checks that
  // need them are then skipped, and structure_rules names the cause.
  Global* g = c.scene.root().get<Global>();
  const SceneNode* ibox = g ? g->iBox.get() : nullptr;
  const SceneNode* fly = g ? g->tween_mc.get() : nullptr;

  const auto bars = c.all("box_add");
  if (bars.size() != 1)
    c.error(&c.scene.root(),
            "the scene needs exactly one inventory bar (box_add), it has " + std::to_string(bars.size()));
  for (const auto& [n, b] : bars) {
    // Each bar is checked even when the count is wrong. If inventory/Boxes is missing, find()
    // gives null and every bar is reported here.
    if (n != c.scene.find("inventory/Boxes"))
      c.error(n, "box_add belongs on inventory/Boxes, so it builds the column after the save file is loaded");
    if (g && g->box_add.get() != n) c.error(n, "Global.box_add does not point at this bar");
  }

  if (ibox) {
    for (size_t i = 0; i < ibox->child_count(); ++i) {
      const SceneNode* pic = ibox->child(i);
      if (pic->name() != std::to_string(i))
        c.error(pic, "iBox child " + std::to_string(i) + " must be named \"" + std::to_string(i) + "\"");
      if (pic->active_self()) c.error(pic, "iBox pictures must be inactive in the template");
      // Child 0 is exempt because object numbers start at 1. It has to exist all the same, so that
      // each later picture's index equals its item number.
      if (i > 0 && !pic->get_behaviour("Inventory_Script"))
        c.error(pic, "an item picture needs Inventory_Script to be dragged");
    }
  }

  // Maps an item number to the object last seen with it. A duplicate overwrites the entry, so a
  // third object for item 5 is reported against the second one, not the first.
  std::map<int, SceneNode*> objects;
  for (const auto& [n, b] : c.all("Object_Collect")) {
    // The length is tested first because substr(3) throws on a name shorter than three characters.
    // "obj12" gives "12", and the prefix itself is compared on the next line.
    const IntParse p = parse_int(n->name().size() > 3 ? std::string_view(n->name()).substr(3) : std::string_view());
    if (n->name().compare(0, 3, "obj") != 0 || !p.ok() || p.value < 1 || p.value > 104) {
      c.error(n, "an object is named \"obj\" + its item number 1 ... 104");
      continue;
    }
    if (objects.count(p.value))
      c.error(n, "item " + std::to_string(p.value) + " is also the object " + path_of(*objects[p.value]));
    objects[p.value] = n;
    item_picture(c, ibox, "iBox", p.value, *n);
    item_picture(c, fly, "tween_mc", p.value, *n);
    // get<int>() throws on a null value, so this read and the text reads below rely on field()
    // knowing the name. Renaming a registered field means changing it here too.
    const int effect = field(*b, "appear_effect").get<int>();
    if (effect < 0 || effect > 4) c.error(n, "Object_Collect.appear_effect must be 0 ... 4");
    if (!n->collider()) c.error(n, "an object needs a collider to be picked up");
    c.removals(*n, "Object_Collect.iobj_remove", field(*b, "iobj_remove").get<std::string>());
    c.conditions(*n, "Object_Collect.iobj_conditions", field(*b, "iobj_conditions").get<std::string>());
  }
  if (fly && ibox && fly->find_child("effect") == nullptr) c.error(fly, "tween_mc needs an \"effect\" child");

  // Hit targets: accepted numbers consecutive, not shared with another target.
  std::map<int, SceneNode*> taken;
  // Counts the endings over both this loop and the Zoom_Touch loop. A target with an empty hit_arr
  // leaves the loop early and is not counted.
  int finals = 0;
  for (const auto& [n, b] : c.all("HitScript")) {
    // A value that is not an array, and entries that are not integers, are dropped without their
    // own message. If nothing remains, the target counts as empty.
    const nlohmann::json arr = field(*b, "hit_arr");
    std::vector<int> nums;
    if (arr.is_array())
      for (const auto& v : arr)
        if (v.is_number_integer()) nums.push_back(v.get<int>());
    if (nums.empty()) {
      c.error(n, "HitScript.hit_arr is empty: the target never opens");
      continue;
    }
    for (size_t i = 0; i < nums.size(); ++i) {
      if (nums[i] < 1 || nums[i] > 104)
        c.error(n, "HitScript.hit_arr: " + std::to_string(nums[i]) + " is outside 1 ... 104");
      // In [4, 5, 7] the 7 is reported, because 5 + 1 is 6. A repeated number such as [4, 4] fails
      // here and again in the test below, which then names this same target as the other user.
      if (i > 0 && nums[i] != nums[i - 1] + 1)
        c.error(
            n, "HitScript.hit_arr must be consecutive and ascending (completion tests the first number and the count)");
      if (taken.count(nums[i]))
        c.error(n,
                "HitScript.hit_arr: " + std::to_string(nums[i]) + " is also accepted by " + path_of(*taken[nums[i]]));
      taken[nums[i]] = n;
    }
    const int type = field(*b, "Hit_Type").get<int>();
    if (type != 1 && type != 2) c.error(n, "HitScript.Hit_Type must be 1 or 2");
    const bool multi = nums.size() > 1;
    const std::string& name = n->name();
    const bool key = name == "key_hit1" || name == "key_hit2";
    if (name.find("board") == std::string::npos && !key)
      c.error(n, "a target's name contains \"board\" (or is \"key_hit1\" / \"key_hit2\", the two key locks)");
    // A key lock's number is the flag it records, not always the item it takes: key_hit1 must hold
    // [6] and key_hit2 must hold [50], though both open with item 6.
    if (key && (nums.size() != 1 || nums[0] != (name == "key_hit1" ? 6 : 50)))
      c.error(n, name + " takes item 6 and records flag " + (name == "key_hit1" ? "6" : "50") + ": hit_arr must be [" +
                     (name == "key_hit1" ? "6" : "50") + "]");
    // A single target and a key lock meet the dragged item with their own collider. A multi-slot
    // target turns its own off on its first frame; the item meets its slots, which get a small
    // collider when they have none, but an authored one that is disabled is never turned on.
    if (!multi && !n->collider()) c.error(n, "a target needs a collider for the dragged item to meet");
    if (multi)
      for (int k : nums) {
        // A target with [4, 5] needs the nodes panel/4 and panel/5 below it. A slot without a
        // collider passes, since it gets one in play.
        const SceneNode* s = n->find("panel/" + std::to_string(k));
        if (!s)
          c.error(n, "missing slot \"panel/" + std::to_string(k) + "\"");
        else if (s->collider() && !s->collider()->enabled)
          c.error(s, "the slot's collider is disabled: the dragged item never meets it");
      }
    // key_hit2 holds 50 but is opened with item 6, so the picture looked up is 6 for both locks. A
    // multi-slot target of Hit_Type 1 is left out of the iBox lookup.
    if (key)
      item_picture(c, ibox, "iBox", 6, *n);
    else
      for (int k : nums)
        if (!(multi && type == 1)) item_picture(c, ibox, "iBox", k, *n);
    // Every item the target waits for must reach the bar, or it stays closed for good. The key
    // locks both take item 6 (key_hit2's number is only the flag it records).
    for (int k : key ? std::vector<int>{6} : nums)
      if (k >= 1 && k <= 104 && !c.collectable(k))
        c.error(n, "no object gives item " + std::to_string(k) + " (no \"obj" + std::to_string(k) +
                       "\"), which the target waits for: it can never be finished");
    const int hint = field(*b, "Saw_Another_Hint").get<int>();
    if (hint != 0 && !Global::flag_index_ok(hint)) c.error(n, "HitScript.Saw_Another_Hint is outside 0 ... 104");
    if (field(*b, "char_scale").get<float>() != 0) {
      ++finals;
      if (!n->find_child("char")) c.error(n, "the final target needs a \"char\" child to grow");
    }
  }
  // A view spot can also be the ending, so it adds to the same count as the targets.
  for (const auto& [n, b] : c.all("Zoom_Touch"))
    if (field(*b, "char_scale").get<float>() != 0) {
      ++finals;
      if (!n->find_child("char")) c.error(n, "the final view's spot needs a \"char\" child to grow");
    }
  // No ending is an error, while several only give a warning.
  if (finals == 0) c.error(&c.scene.root(), "no ending: no target or view spot has a non-zero char_scale");
  if (finals > 1) c.warn(&c.scene.root(), std::to_string(finals) + " endings (targets or spots with char_scale)");
}

}  // namespace lk::check
