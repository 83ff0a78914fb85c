// Keyboard play: a visible focus ring over what a player could tap on the current screen
// (reachable_nodes, in reading order), moved with Tab / Shift+Tab and the arrow keys (Right and
// Down forward, Left and Up back); Enter or Space press the focused thing as the pointer would,
// at its collider's centre, and let go when the key is let go.
//
// Dragging with keys: when the press leaves the node holding the pointer (Behaviour::
// holds_pointer, e.g. an inventory item taken out of its box), the pointer stays down after
// the key is let go and the ring moves over the drop targets; Enter or Space on a target move the
// pointer there along a straight path, one step per frame, and let go on it (the same events as a
// drag); Escape lets go where the press started (the item goes back). Otherwise Escape (or the
// back key) taps the reachable node tagged "Back" when there is one (a view's close button), and
// is left to the game when there is none (the exit dialog; a dialog answers No to it).
//
// While attached, the keys it uses (Tab, Shift, arrows, Enter, Space) do not reach the game;
// engine dialogs are answered through the ring like everything else: the ring starts on the
// dialog's focused button (the scene's focus hint) and returns where it was when it closes.
//
// The ring is only ever drawn on something a tap would reach. When the screen changes under it
// (a view closes, a panel opens over the focused button, the node goes away), it moves on by
// itself and the move is announced: to the latest node pressed with the keys that is reachable
// again (the spot that opened a view that just closed), else to the focus hint, else to the first
// stop that came with the new screen, else to the first stop. The ring is two outlines, dark
// around light, so it shows on any background without relying on hue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/math.h"
#include "host/scene/node.h"

namespace lk {

class Scene;
class SceneNode;

// The words a control shows: its own text, else its first shown text child (null when none).
const Text* control_text(const SceneNode& n);

class KeyFocus {
 public:
  // Takes over the scene's keys for focus and adds the ring node under the root; a new scene
  // (a restart) needs attach again.
  void attach(Scene& scene);
  void detach();
  bool attached() const { return scene_ != nullptr; }

  // The focused node (null when none or it is gone) and whether a key drag is under way.
  SceneNode* focused() const;
  bool carrying() const { return carrying_; }
  // What the ring cycles over now: reachable nodes, without the carried one.
  std::vector<SceneNode*> order() const;
  // Focus moved to another node (screen-reader bridges announce it); called with null when the
  // ring goes away.
  std::function<void(SceneNode*)> on_focus_change;

  // The readable name of a node: its `label` when scene data gave one, else the words of its own
  // text or of a text child (a button reads as what it says), otherwise its name with digits and
  // underscores turned into words ("zoom_close" -> "zoom close").
  static std::string readable_name(const SceneNode& n);

  // Runs at the start of each frame, before input dispatch (installed by attach).
  void before_input(Scene& scene);

 private:
  void move(int step);
  void activate();
  void cancel_carry();
  void press(SceneNode& n);
  SceneNode* back_button() const;
  bool busy() const { return pressed_by_key_ || release_pending_ || !path_.empty() || release_after_path_; }
  void set_focus(SceneNode* n);
  bool reachable(const SceneNode& n) const;
  bool on_screen(Vec2 world) const;  // inside the canvas shown
  void keep_on_screen();
  void place_ring();
  Vec2 centre(const SceneNode& n) const;

  Scene* scene_ = nullptr;
  NodeRef focus_, ring_, carried_;
  bool carrying_ = false;
  bool pressed_by_key_ = false;   // a key press is down (waiting for the key's release)
  bool release_pending_ = false;  // the key was let go: decide next frame (carry or release)
  Vec2 press_at_;                 // world point of the key press
  std::vector<Vec2> path_;        // pointer moves still to send, one per frame
  bool release_after_path_ = false;
  bool shift_ = false;
  bool back_pressed_ = false;          // Escape pressed the "Back" node
  bool used_ = false;                  // the ring has been shown: it follows the scene's focus hint
  std::vector<NodeRef> pressed_;       // nodes pressed with the keys, latest last (a few)
  std::vector<NodeRef> before_press_;  // the stops when the latest of them was pressed
  int retry_in_ = 0;                   // frames until a lost ring looks for a stop again
};

}  // namespace lk
