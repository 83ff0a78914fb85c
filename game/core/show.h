// Small shared steps of the room, view and door behaviours: node visibility, the press feel of
// the game's buttons, the lists of clue and condition numbers read from scene texts, and calls
// into behaviours of other areas that are reached by class and operation name.
#pragma once

#include <string>
#include <string_view>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"

namespace lk {

class Global;

namespace rooms {

// Shows or hides `n` when it exists.
void set_shown(SceneNode* n, bool on);
// Shows or hides the child `name` of `n` when both exist.
void set_child_shown(SceneNode& n, std::string_view name, bool on);
// True when `n` exists and is active itself.
bool shown(const SceneNode* n);

// "True"/"False", as the game's log lines and overlay texts write flags.
const char* bool_text(bool b);

// The press feel: 90 % of x and y, z unchanged.
inline Vec3 pressed_scale(Vec3 s) { return {s.x * 0.9f, s.y * 0.9f, s.z}; }

// True when the node's parent carries a number lock ("NumberLock").
bool parent_has_number_lock(const SceneNode& n);

// "<node path> <Class>.<field>", for log lines about scene data.
std::string where(const SceneNode& n, std::string_view cls, std::string_view field);

// Clue list ("3,8"): sets seen_arr of every listed number and saves after each one. Empty,
// unreadable and out-of-range pieces are skipped with one error line each.
void apply_clue_list(std::string_view text, Global* g, std::string_view where);

// Condition list ("obj5,code12,door3"): true when every term holds. Each term is read on its
// own: its keyword ("obj", "seen", "code", "door") and its first run of digits. A term without
// a keyword, without a number or with a number outside 0 ... 104 does not hold; an empty term
// (a trailing ",") never holds. The caller decides what "" and "0" mean.
bool condition_list_holds(std::string_view text, std::string_view where);

// Calls a no-argument operation of a behaviour by its registered name; logs and returns false
// when the behaviour is absent or has no such operation.
bool call_op(Behaviour* target, std::string_view op, std::string_view caller);

// Plays the animation of `n`, if it has one with clips; false otherwise.
bool play_animation(SceneNode* n);

}  // namespace rooms
}  // namespace lk
