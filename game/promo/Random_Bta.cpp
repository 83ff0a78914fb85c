/*
 * Fills the house banner clips one at a time, each one starting the next. call_bta_ad_fun takes
 * the clip at the class-wide counter current_bta_ads, draws a row and runs clip_task on that clip;
 * the icon request leads to fill_clip and then clip_picture, whose decoded picture schedules
 * call_bta_ad_fun again. The clip list comes from My_Ads and the rows from Global, so both must be
 * filled before the first call. Requests can end after a clip is gone, so the callbacks hold a
 * BehaviourRef and look the clip up again before using it.
 */
#include "game/promo/Random_Bta.h"

#include "game/core/Global.h"
#include "game/core/random.h"
#include "game/promo/My_Ads.h"
#include "game/promo/catalog.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/remote_picture.h"
#include "host/time/delayed.h"

namespace lk {

namespace {
constexpr float kNextClipDelay = 1;
}

void Random_Bta::bind(Binder<Random_Bta>& b) {
  b.field("own_store_page", &Random_Bta::own_store_page);
  b.op("call_bta_ad_fun", &Random_Bta::call_bta_ad_fun)
      .op("clk_link_fun", &Random_Bta::clk_link_fun)
      .op("close_fun", &Random_Bta::close_fun);
  // These members are static and outlive the single clips, so they need an explicit way back to
  // their start values: a counter left at 3 with three clips would fill nothing.
  b.reset([] {
    Global = BehaviourRef<lk::Global>();
    current_bta_ads = 0;
    current_bta_mc = NodeRef();
  });
}

void Random_Bta::on_first_frame() {
  SceneNode* name = node().find_child("Game_Name");
  if (!name || !name->text() || name->text()->text != "Game Name") return;
  promo::set_text(name, kOwnTitle);
  promo::set_text(node().find_child("Acc_Name"), kOwnPublisher);
  Bta_Ad_Link = own_store_page;
}

void Random_Bta::call_bta_ad_fun() {
  Global = lk::Global::find_global(node());
  const std::vector<NodeRef>& clips = My_Ads::Bta_clip_array;
  // With three clips the counter serves 0, 1 and 2; at 3 this return ends the chain.
  if (current_bta_ads < 0 || size_t(current_bta_ads) >= clips.size()) return;
  const auto& rows = lk::Global::my_bta_ad_arr;
  if (rows.empty()) return;
  current_bta_mc = clips[size_t(current_bta_ads)];
  // Moved on before anything can fail for this clip, so a later call continues with the next one.
  // From here on the clip's own number is current_bta_ads - 1.
  ++current_bta_ads;
  SceneNode* clip = current_bta_mc.get();
  Random_Bta* r = clip ? clip->get<Random_Bta>() : nullptr;
  if (!r) {
    log_warning("Random_Bta: house banner clip " + std::to_string(current_bta_ads - 1) + " has no Random_Bta");
    return;
  }
  // Never the last of two or more rows: the game's own draw.
  r->bta_num = random_range(0, int(rows.size()) - 1);
  // Runs on the chosen clip, which need not be the one this method was called on.
  r->clip_task();
}

void Random_Bta::clip_task() {
  lk::Global::my_ads_approved = true;
  const auto& rows = lk::Global::my_bta_ad_arr;
  if (bta_num < 0 || size_t(bta_num) >= rows.size()) return;
  BehaviourRef<Random_Bta> self(this);
  // The counter is already one ahead: for the first clip it is 1, which gives "house_bta_icon_0".
  // Separate names keep the clips' icons apart.
  const std::string name = "house_bta_icon_" + std::to_string(current_bta_ads - 1);
  promo::fetch_listed(scene(), promo::cell_of(rows[size_t(bta_num)], 3), lk::Global::myad_json_url,
                      promo::kMaxPictureBytes, [self, name](std::optional<std::string> body) {
                        Random_Bta* r = self.get();
                        if (!r) return;
                        // A missing icon does not end the chain: the clip keeps what it shows and
                        // the wide picture is still requested.
                        if (!body) return r->clip_picture();
                        request_remote_picture(r->scene(), name, std::move(*body), 10,
                                               [self, name](bool ok, const std::string& why) {
                                                 Random_Bta* r = self.get();
                                                 if (!r) return;
                                                 if (ok)
                                                   r->fill_clip(name);
                                                 else
                                                   log_info("Random_Bta: house banner icon refused: " + why);
                                                 r->clip_picture();
                                               });
                      });
}

void Random_Bta::fill_clip(const std::string& icon) {
  const auto& rows = lk::Global::my_bta_ad_arr;
  // The rows are shared and the icon took time to arrive, so the index is tested again here.
  if (bta_num < 0 || size_t(bta_num) >= rows.size()) return;
  const std::vector<std::string>& row = rows[size_t(bta_num)];
  Icon = icon;
  promo::show_picture(node().find_child("Game_Icon"), icon);
  promo::set_text(node().find_child("Game_Name"), promo::cell_of(row, 2));
  promo::set_text(node().find_child("Acc_Name"), promo::cell_of(row, 1));
  Bta_Ad_Link = promo::cell_of(row, 5);
}

void Random_Bta::clip_picture() {
  const auto& rows = lk::Global::my_bta_ad_arr;
  if (bta_num < 0 || size_t(bta_num) >= rows.size()) return;
  BehaviourRef<Random_Bta> self(this);
  promo::fetch_listed(scene(), promo::cell_of(rows[size_t(bta_num)], 4), lk::Global::myad_json_url,
                      promo::kMaxPictureBytes, [self](std::optional<std::string> body) {
                        Random_Bta* r = self.get();
                        if (!r || !body) return;
                        // The wide picture only has to decode: the clip shows its icon.
                        request_remote_picture(r->scene(), "house_bta_check", std::move(*body), 10,
                                               [self](bool ok, const std::string& why) {
                                                 Random_Bta* r = self.get();
                                                 if (!r) return;
                                                 if (!ok)
                                                   return log_info("Random_Bta: house banner picture refused: " + why);
                                                 // The only place that schedules the next clip, so
                                                 // the chain goes on only after a wide picture has
                                                 // decoded.
                                                 invoke(r, &Random_Bta::call_bta_ad_fun, kNextClipDelay);
                                                 lk::Global::my_Bta_ads_loaded = true;
                                               });
                      });
}

void Random_Bta::clk_link_fun() {
  // The link is empty until a row or the placeholder sets it, and also when the row is too short
  // for cell 5; a click then does nothing.
  if (!Bta_Ad_Link.empty()) promo::open_remote_link(scene(), Bta_Ad_Link);
}

void Random_Bta::close_fun() { node().set_active(false); }

}  // namespace lk
