// Random_Bta: one house banner clip (children "Game_Icon", "Game_Name", "Acc_Name"). Clips are
// filled one after another (call_bta_ad_fun), each with a row drawn from the "Bta" rows of the
// house-ad sheet; the next clip follows 1 s after this one's picture arrived. No "Bta" rows: no
// clip is filled. A clip that still shows the placeholder caption "Game Name" on its first frame
// advertises this game itself.
#pragma once

#include <string>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Random_Bta : public Behaviour {
 public:
  static constexpr const char* kOwnTitle = "Lantern Moth Girl Escape";
  static constexpr const char* kOwnPublisher = "Vesk Games";

  // ---- scene data
  std::string own_store_page;  // this game's store page, the link of a placeholder clip

  // ---- per instance
  std::string Icon;
  std::string Bta_Ad_Link;
  int bta_num = 0;

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;
  static inline int current_bta_ads = 0;
  static inline NodeRef current_bta_mc;

  static void bind(Binder<Random_Bta>& b);

  void on_first_frame() override;

  void call_bta_ad_fun();
  void clk_link_fun();
  void close_fun();

 private:
  void clip_task();
  void clip_picture();
  // Shows the icon `icon` and the texts and link of row bta_num.
  void fill_clip(const std::string& icon);
};

}  // namespace lk
