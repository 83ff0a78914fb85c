// Scene check rules for the lock puzzles and for release builds.
#include <algorithm>
#include <map>

#include "game/puzzles/locks/lock_helpers.h"
#include "game/tools/scene_check_detail.h"

namespace lk::check {

namespace {

// Gives "" for an unknown field or one that is not a string, where a direct get<std::string>()
// would throw. Callers therefore treat "missing" and "empty" alike.
std::string text_field(const Behaviour& b, std::string_view name) {
  const nlohmann::json v = field(b, name);
  return v.is_string() ? v.get<std::string>() : std::string();
}
// A number stored as a float, such as 2.0, is not an integer to nlohmann and also gives 0, the
// same as a missing field.
int int_field(const Behaviour& b, std::string_view name) {
  const nlohmann::json v = field(b, name);
  return v.is_number_integer() ? v.get<int>() : 0;
}
// The fallback stands in for a missing or non-boolean value, so each caller picks the reading that
// suits its rule. release_rules passes true, so that an unreadable _testMode is still reported.
bool bool_field(const Behaviour& b, std::string_view name, bool fallback) {
  const nlohmann::json v = field(b, name);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

// The number lock's buttons "b1", "b2", ... among the lock's children.
std::vector<SceneNode*> lock_buttons(SceneNode& lock) {
  // Counting stops at the first gap: with b1, b2 and b4 the lock has two buttons, and b4 is
  // neither checked nor counted.
  std::vector<SceneNode*> out;
  for (int k = 1; SceneNode* b = lock.find_child("b" + std::to_string(k)); ++k) out.push_back(b);
  return out;
}

// Checks the lock in stages: the shape of the answer, its numbers, the buttons, then each value
// against what the buttons can produce. A failure in the first three stages returns, because the
// later ones would compare against incomplete data.
void number_lock(Checker& c, SceneNode& n, const Behaviour& b) {
  const std::string answer = text_field(b, "answer");
  const std::vector<SceneNode*> buttons = lock_buttons(n);
  // The empty test must come first, since back() on an empty string is undefined. The final comma
  // is then cut off before splitting, so "3,1,2," becomes the pieces 3, 1 and 2 with no empty
  // fourth one.
  if (answer.empty() || answer.back() != ',') {
    c.error(&n, "NumberLock.answer must list one value per entry, each followed by \",\" (\"3,1,2,\")");
    return;
  }
  std::vector<int> values;
  for (std::string_view piece : split_text(std::string_view(answer).substr(0, answer.size() - 1), ',')) {
    const IntParse p = parse_int(piece);
    if (!p.ok()) {
      c.error(&n, "NumberLock.answer: \"" + std::string(piece) + "\" is not a number");
      return;
    }
    values.push_back(p.value);
  }
  if (buttons.empty()) {
    c.error(&n, "a number lock needs buttons \"b1\", \"b2\", ...");
    return;
  }
  for (SceneNode* btn : buttons)
    if (!btn->collider()) c.error(btn, "a lock button needs a collider to be pressed");
  // The mode flags have a fixed precedence: order_click beats click_count, and click_count beats a
  // non-zero rot_angle. The range tests in the loop below follow the same order and must stay in
  // step with it.
  const bool order = bool_field(b, "order_click", false);
  const bool count = bool_field(b, "click_count", false);
  const int rot = int_field(b, "rot_angle");
  const std::string kind = order ? "sequence" : count ? "counting" : rot != 0 ? "rotation" : "cycling";
  // Only a sequence lock may have a different number of values than buttons, because its values
  // name buttons to press and one button can occur several times.
  if (!order && values.size() != buttons.size())
    c.error(&n, "NumberLock.answer has " + std::to_string(values.size()) + " values for " +
                    std::to_string(buttons.size()) + " buttons (" + kind + " lock: one per button)");
  // What a value means depends on the kind. In a sequence it is a button number from 1, so with
  // four buttons 4 passes and 0 fails. In a counting lock anything from 0 up passes. In a cycling
  // lock it is a child index, so a button with ten children allows 0 ... 9. Values beyond the last
  // button are not tested in the rotation and cycling kinds, as the count error covers them.
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    bool ok = true;
    if (order)
      ok = v >= 1 && size_t(v) <= buttons.size();
    else if (count)
      ok = v >= 0;
    else if (rot != 0 && i < buttons.size()) {
      // A rotation button starts at its own angle and turns by rot_angle, back to the first step
      // past its top angle (Property.pos).
      const Behaviour* prop = buttons[i]->get_behaviour("Property");
      // Without a Property the top angle is taken as 0. The answer must then be in the set that
      // rotation_values builds from the button's present angle, so turning a button in the scene
      // can invalidate its answer.
      const int top = prop ? int_field(*prop, "pos") : 0;
      ok = locks::rotation_values(locks::whole_degrees(buttons[i]->z_rotation()), rot, top).count(v) > 0;
    } else if (i < buttons.size())
      ok = v >= 0 && size_t(v) < buttons[i]->child_count();
    if (!ok)
      c.error(&n, "NumberLock.answer: value " + std::to_string(v) + " at place " + std::to_string(i + 1) +
                      " cannot be entered with this " + kind + " lock's buttons");
  }
}

}  // namespace

// The loops are independent, so one puzzle can collect findings from several of them.
// click_lock_pz and rot_puzzle are each visited twice for different rules, and the last loop
// applies the hint, removal and condition checks shared by the six classes.
void puzzle_rules(Checker& c) {
  for (const auto& [n, b] : c.all("NumberLock")) number_lock(c, *n, *b);
  for (const auto& [n, b] : c.all("click_lock_pz")) {
    const nlohmann::json patterns = field(*b, "ans_arr");
    const int total = int_field(*b, "total_lights");
    // Fewer lights than patterns is accepted. Only a light without a pattern of its own is an
    // error.
    if (patterns.is_array() && total > int(patterns.size()))
      c.error(n, "click_lock_pz.total_lights " + std::to_string(total) + " is more than the " +
                     std::to_string(patterns.size()) + " patterns");
  }
  for (const auto& [n, b] : c.all("rot_puzzle")) {
    const nlohmann::json m = field(*b, "mclip");
    if (m.is_null() || (m.is_string() && m.get<std::string>().empty())) c.error(n, "rot_puzzle.mclip is not set");
    // The walk starts at the parent, so the dial's own rotation is allowed. A parent turned by 45
    // would add 45 to the world angle, making a dial at local 270 read 315. The nearest rotated
    // ancestor is reported and the walk stops.
    for (SceneNode* a = n->parent(); a; a = a->parent())
      if (a->local_euler.z != 0) {
        c.error(n, "the dial's parent " + path_of(*a) + " is rotated (its value comes from the world angle)");
        break;
      }
  }
  for (const auto& [n, b] : c.all("rot_puzzle")) {
    // The dial swings between 0 and 135 over the long arc, so only these angles can be entered;
    // its first turn from 0 shows -45, which it shows as 315 when reached from 270.
    const std::string answer = text_field(*b, "answer");
    if (answer.empty() || answer.back() != ',') {
      c.error(n, "rot_puzzle.answer must list angles, each followed by \",\" (\"270,135,\")");
      continue;
    }
    for (std::string_view piece : split_text(std::string_view(answer).substr(0, answer.size() - 1), ',')) {
      const IntParse p = parse_int(piece);
      // "270,135," passes, while "90," is reported, because 45 and 90 lie on the short arc that
      // the dial does not cross.
      const bool reachable = p.ok() && (p.value == 0 || p.value == -45 || p.value == 315 || p.value == 270 ||
                                        p.value == 225 || p.value == 180 || p.value == 135);
      if (!reachable)
        c.error(n, "rot_puzzle.answer: \"" + std::string(piece) +
                       "\" is not an angle the dial shows (0, -45, 315, 270, 225, 180, 135)");
    }
  }
  for (const auto& [n, b] : c.all("click_lock_pz")) {
    const int total = int_field(*b, "total_objects");
    for (int k = 1; k <= total; ++k)
      if (SceneNode* sw = n->find_child("b" + std::to_string(k)); !sw || !sw->collider())
        c.error(n, "click_lock_pz: switch \"b" + std::to_string(k) + "\" is missing or has no collider");
    const nlohmann::json patterns = field(*b, "ans_arr");
    if (patterns.is_array())
      for (const auto& pat : patterns) {
        const std::string t = pat.is_string() ? pat.get<std::string>() : std::string();
        // Commas are counted instead of pieces, so the final one is required: with three switches
        // "1,0,1," has three and passes, while "1,0,1" has two and fails. An entry that is not a
        // string is treated as "" and reported as soon as there is a switch.
        const size_t cells = size_t(std::count(t.begin(), t.end(), ','));
        if (cells != size_t(total) || t.find_first_not_of("01,") != std::string::npos)
          c.error(n,
                  "click_lock_pz.ans_arr: pattern \"" + t + "\" needs one 0 or 1 per switch, each followed by \",\"");
      }
    for (int k = 1; k <= int_field(*b, "total_lights"); ++k)
      if (!n->find_child("light" + std::to_string(k)))
        c.error(n, "click_lock_pz: missing light \"light" + std::to_string(k) + "\"");
  }
  for (const auto& [n, b] : c.all("count_puzzle")) {
    SceneNode* first = n->find_child("b1");
    // A missing tile, a missing Property and a wrong number all lead to the same error.
    const Behaviour* prop = first ? first->get_behaviour("Property") : nullptr;
    if (!prop || int_field(*prop, "pro") != 11)
      c.error(n, "count_puzzle: tile \"b1\" needs a Property with pro 11 (it alone is counted on the cross)");
  }
  for (const auto& [n, b] : c.all("FindSame")) {
    // The map is created per puzzle, so the same picture may be used by two FindSame puzzles
    // without being counted together.
    std::map<std::string, int> ids;
    for (int k = 1; k <= 10; ++k) {
      SceneNode* card = n->find_child("b" + std::to_string(k));
      const Behaviour* prop = card ? card->get_behaviour("Property") : nullptr;
      // A card that fails here is not counted. Its partner is then alone, so one missing collider
      // also brings an "is on 1 cards" error below.
      if (!card || !prop || !card->collider() || !card->find_child("ans")) {
        c.error(n, "FindSame: card \"b" + std::to_string(k) + "\" needs a collider, a Property and a face \"ans\"");
        continue;
      }
      const std::string id = text_field(*prop, "id");
      if (id.empty()) c.error(card, "FindSame: a card's Property.id is empty (empty ids match each other)");
      ++ids[id];
    }
    // Empty ids were reported card by card above, so their total is not reported again.
    for (const auto& [id, count] : ids)
      if (count != 2 && !id.empty())
        c.error(n, "FindSame: picture \"" + id + "\" is on " + std::to_string(count) + " cards, not 2");
  }
  for (const auto& [n, b] : c.all("Find_The_Difference")) {
    // With two_side_differences false, only the "b" spots need a collider. The circles are
    // required on both sides either way.
    const bool both = bool_field(*b, "two_side_differences", true);
    for (int k = 1; k <= int_field(*b, "total_differences"); ++k)
      for (const char* side : {"a", "b"}) {
        SceneNode* spot = n->find_child(side + std::to_string(k));
        SceneNode* circle = spot ? spot->find_child("circle") : nullptr;
        if (!circle || !circle->fill() || !circle->sprite() || circle->sprite()->picture.empty())
          c.error(n, std::string("Find_The_Difference: \"") + side + std::to_string(k) +
                         "/circle\" must exist with a fill and a picture (a fill draws pictures only)");
        else if ((both || side[0] == 'b') && !spot->collider())
          c.error(spot, "Find_The_Difference: a difference needs a collider to be tapped");
      }
  }
  // Every puzzle's clue and removal texts.
  for (const char* cls :
       {"NumberLock", "click_lock_pz", "rot_puzzle", "count_puzzle", "FindSame", "Find_The_Difference"})
    for (const auto& [n, b] : c.all(cls)) {
      // Zero means that no hint is set, so it is accepted before the flag range is tested.
      const int hint = int_field(*b, "saw_another_hint");
      if (hint != 0 && !Global::flag_index_ok(hint))
        c.error(n, std::string(cls) + ".saw_another_hint is outside 0 ... 104");
      c.removals(*n, std::string(cls) + ".iobj_remove", text_field(*b, "iobj_remove"));
      c.conditions(*n, std::string(cls) + ".iobj_conditions", text_field(*b, "iobj_conditions"));
    }
}

// Runs only when the setting "release" is the boolean true. A number such as 1 or the text "true"
// leaves these rules off.
void release_rules(Checker& c) {
  const auto it = c.settings.find("release");
  if (it == c.settings.end() || !it->is_boolean() || !it->get<bool>()) return;
  if (Global* g = c.scene.root().get<Global>(); g && g->testing)
    c.error(&c.scene.root(), "a release game must set Global.testing to false (it ships the test overlay)");
  // The fallback of true means a _testMode that cannot be read as a boolean is reported as if test
  // ads were on.
  for (const auto& [n, b] : c.all("EMP_Script"))
    if (bool_field(*b, "_testMode", true))
      c.error(n, "a release game must set EMP_Script._testMode to false (it serves test ads)");
}

}  // namespace lk::check
