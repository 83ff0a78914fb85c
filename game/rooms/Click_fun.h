// Click_fun: the game's one generic button. A press shows the child "glow", shrinks the button
// to 90 % and takes the guard `clk_enable` shared by every clickable object; the release shrinks
// it back and dispatches on the node's name ("ipanel_down", "zoom_close", "sound", ...; a child
// of a number lock forwards itself to the lock). Input and the guard reopen 0.2 s after the
// release.
//
// A press that ends without an action (the input gate closed before the release, the node went
// away) still restores the button, hides the glow and reopens the guard after 0.2 s. "skip"
// inside a view whose puzzle is not a number lock only gives the press feel: that puzzle handles
// the tap itself, and reopening input here would cut into its success.
#pragma once

#include <functional>
#include <string>

#include "game/ui/press_guard.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Click_fun : public Behaviour {
 public:
  std::string portal_url = "https://marrowtide.example/";  // "Web_logo": the maker's portal home page

  static inline BehaviourRef<lk::Global> Global;
  static inline int clk_enable = 0;  // 0 idle, 1 a press is under way

  // How a released number-lock button reaches its lock (`click_fun(clk_node)` of "NumberLock").
  // The lock's area installs it when it registers; unset, the release is logged and dropped.
  using NumberLockClick = std::function<void(Behaviour& lock, SceneNode& button)>;
  static void set_number_lock_click(NumberLockClick fn);

  static void bind(Binder<Click_fun>& b);

  void on_first_frame() override;
  void on_press(const PointerEvent&) override;
  void on_release(const PointerEvent&) override;
  void on_cancel() override;
  void on_destroy() override;

  // Reopens the shared guard (delayed call by name).
  void clk_enab_fun();

 private:
  void dispatch();
  void open_address(const std::string& url);
  // The number lock on the parent (by class name, so a test stand-in counts), or null.
  Behaviour* parent_number_lock() const;
  void restore_scale();
  void end_press_without_action();
  bool view_has_number_lock() const;

  Vec3 temp_scale{0, 0, 0};
  PressGuard guard_{clk_enable};
};

}  // namespace lk
