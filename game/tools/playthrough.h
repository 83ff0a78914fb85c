// Playthrough runner: plays a game headless from a written walkthrough and checks what the
// player and the save file would show on the way.
//
// A walkthrough is a text file, one step per line; "#" starts a comment. Paths are node paths
// from the scene root (in double quotes when a name holds a space: "Bg1/old chest"), "item:N"
// for the picture of item N in the inventory bar, or "@X,Y" for a point in canvas units (origin
// at the centre, y up). After every tap, drag, key, release and answer the runner waits `settle`
// seconds (default 0.4, enough for the game's 0.2-0.3 s input guards).
//
//   tap PATH                  press and release at the node's collider; the node must be shown,
//                             have an enabled collider and be the topmost one at that point
//   drag FROM TO              drag FROM (an item picture, a piece) onto TO's collider centre
//   press PATH                press at the node (as for tap) and hold; "wait" holds longer
//   move-to PATH...           move the held pointer through each point in turn (10 frames each)
//   release [PATH]            move to PATH (if given) and let go there
//   wait SECONDS              let the game run
//   wait-until-shown PATH [MAX_SECONDS]   run until the node is shown (default at most 10 s)
//   focus PATH                press Tab (or Shift+Tab, whichever is shorter) until the keyboard
//                             focus ring is on the node; fails when keys cannot reach it
//   key NAME                  escape, back, left, right, up, down, enter, space, tab or shift-tab
//   answer TITLE BUTTON       answer the open dialog whose title contains TITLE (use _ for a
//                             space); BUTTON is accept, neutral or decline
//   close-ad [MAX_SECONDS]    close the full-screen ad on screen once its close button is there
//   expect-shown PATH         the node is active in the hierarchy
//   expect-hidden PATH        the node is missing or not active in the hierarchy
//   expect-flag ARRAY INDEX true|false   a flag of the save file on disk (hit_arr, obj_arr,
//                             obj_eff_arr1, seen_arr, code_arr, door_arr; resume takes no index)
//   expect-items N...         the real items of the saved inventory, oldest first ("none": empty)
//   expect-text PATH TEXT...  the node's text equals TEXT (the rest of the line)
//   expect-value PATH FIELD VALUE   a field of a behaviour on the node, as the registry's field
//                             table reads it ("score" or "Class.score"), or a class-wide value
//                             its class lists (expect-value / Global.mouse_enabled true; "/" is
//                             the root); VALUE is JSON (1, 0.5,
//                             true, "text", [1,2]) or a bare word taken as a text; numbers
//                             match within 0.0001
//   expect-played SOUND       the named sound was started since the last restart
//   expect-log [LEVEL] TEXT...   a log line containing TEXT (at LEVEL: info, warning or error)
//                             was written since the last restart
//   time-scale X              set the game clock's scale (0 holds delayed calls and tweens)
//   settle SECONDS            change the wait after input steps
//   restart                   end the program and start it again on the same data folder
//   show-hotspots [MIN]       press the show-hotspots key; at least MIN (default 1) outlines show
//   shot NAME                 a screenshot point: handed to options.on_shot (ignored without one)
//   seed N                    seeds the game's random generator, so a shuffle that follows (the
//                             photo tiles) lays out the same way on every run
//
// With `keys_only`, every tap, drag, dialog answer and ad close is played with keys as a player
// without a mouse would: Tab to the node, Enter; for a drag, Enter on the item, Tab to the target,
// Enter. So the walkthrough shows that the game can be played with keys alone.
//
// The run stops at the first failed step; its message names the file and line. An error-level
// log line written by the game also fails the step during which it was written, unless one of
// the "expect-log error TEXT" steps right after that step names it: those expect, and so allow,
// the error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/platform.h"

namespace lk {

class HeadlessHost;
class Scene;

struct WalkStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
};

struct ParsedWalkthrough {
  std::vector<WalkStep> steps;
  std::vector<std::string> errors;  // "walk.txt:3: unknown step \"tapp\" (valid: ...)"
};

// Checks every line (verbs, argument counts, numbers) before anything runs.
ParsedWalkthrough parse_walkthrough(const std::string& text, const std::string& file_name);

struct PlaythroughOptions {
  PlatformId platform = PlatformId::Other;
  std::string data_dir;  // empty: a fresh folder of the run (in memory under /dev/shm when there is one)
  float step_seconds = 1.f / 60.f;
  bool keys_only = false;  // play input steps with keys (see above)
  // Runs after every program start, before the scene loads (install services, e.g. HTTP).
  std::function<void(HeadlessHost&)> on_start;
  // Called for every step before it runs (progress output).
  std::function<void(const WalkStep&)> on_step;
  // Called at every "shot NAME" step with the scene as it stands; returns "" or a failure.
  std::function<std::string(Scene&, const std::string& name)> on_shot;
};

struct PlaythroughResult {
  bool ok = false;
  int steps_run = 0;
  std::string failure;  // "walk.txt:12: tap Bg2/desk/spot1: hidden (Bg2 is not shown)"
};

PlaythroughResult run_playthrough(const std::string& game_dir, const ParsedWalkthrough& walk,
                                  const std::string& file_name, const PlaythroughOptions& options = {});

}  // namespace lk
