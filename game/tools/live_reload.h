// Live reload for `latchkey --watch`: notices when a file of the game folder changes, and puts a
// freshly loaded game back where the player was: the save on disk carries the progress, and the
// room, the view and the container view that were shown are shown again where they still exist.
#pragma once

#include <string>

namespace lk {

class Scene;

// A fingerprint of every file under the folder (path, size, modification time); it changes when
// a file is added, removed or written.
std::string folder_signature(const std::string& dir);

struct PlaceInGame {
  bool playing = false;  // past the title
  int room = 0;          // the room Bg + k shown, 0 none
  int view = 0;          // the view zoom + k open, 0 none
  int inner = 0;         // the container view inner + k open (from an item of the bar), 0 none
};

// Where the player is in a running game (read before the game's class state is reset).
PlaceInGame place_of(Scene& scene);
// Takes a freshly started game to `place`: resumes from the title, shows the room, and opens the
// view through a tap on the room's spot for it, the container view through a tap on its item in
// the bar. Runs frames of 1/60 s on the scene. Returns what
// could not be restored ("" when all of it was).
std::string restore_place(Scene& scene, const PlaceInGame& place);

}  // namespace lk
