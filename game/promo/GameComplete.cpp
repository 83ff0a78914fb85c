#include "game/promo/GameComplete.h"

#include "game/core/Global.h"
#include "game/promo/ButtonExtension.h"
#include "game/promo/catalog.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/remote_picture.h"
#include "host/time/delayed.h"

namespace lk {

namespace {
constexpr size_t kSlots = 4;
constexpr float kPopupDelay = 2;
}  // namespace

void GameComplete::bind(Binder<GameComplete>& b) {
  b.field("games_list_url", &GameComplete::games_list_url)
      .field("portal_url", &GameComplete::portal_url)
      .field("social_url", &GameComplete::social_url);
  b.op("ItemClicked", &GameComplete::ItemClicked)
      .op("more_game", &GameComplete::more_game)
      .op("fb_fun", &GameComplete::fb_fun);
  b.reset([] { Global = BehaviourRef<lk::Global>(); });
}

void GameComplete::on_first_frame() {
  Global = lk::Global::find_global(node());
  lk::Global* g = Global.get();
  promo::set_text(node().find_child("Score"), std::to_string(lk::Global::Score));
  lk::Global::resume = false;
  if (g) g->SaveGame();

  BehaviourRef<GameComplete> self(this);
  if (!games_list_url.empty()) {
    promo::fetch(scene(), games_list_url, true, promo::kMaxJsonBytes, [self](std::optional<std::string> body) {
      GameComplete* c = self.get();
      if (!c || !body) return;
      std::optional<std::vector<lk::Global::Popup_Game>> games = promo::read_popup_games(*body);
      if (!games) return log_info("GameComplete: the games list is not a JSON array of records");
      c->allGames.clear();
      for (const lk::Global::Popup_Game& p : *games) c->allGames.push_back({p.Gameurl, p.IconUrl, {}});
      c->icon_task(0);
    });
  }

  if (SceneNode* menu = scene().find("Menu")) menu->set_active(false);
  if (!g || !invoke_by_name(*g, "popup_open", kPopupDelay))
    log_warning("GameComplete: no promoted-games pop-up (Global.popup_open)");
}

void GameComplete::icon_task(size_t i) {
  if (i >= kSlots || i >= allGames.size()) return;
  BehaviourRef<GameComplete> self(this);
  promo::fetch_listed(scene(), allGames[i].IconUrl, games_list_url, promo::kMaxPictureBytes,
                      [self, i](std::optional<std::string> body) {
                        GameComplete* c = self.get();
                        if (!c) return;
                        if (!body || i >= c->allGames.size()) return c->icon_task(i + 1);
                        const std::string name = "complete_icon_" + std::to_string(i + 1);
                        // Decoded now on the desktop, frames later in the web build: the slot fills then.
                        request_remote_picture(
                            c->scene(), name, std::move(*body), 10, [self, i, name](bool ok, const std::string& why) {
                              GameComplete* c = self.get();
                              if (!c) return;
                              if (ok && i < c->allGames.size())
                                c->fill_slot(i, name);
                              else if (!ok)
                                log_info("GameComplete: icon " + std::to_string(i + 1) + " refused: " + why);
                              c->icon_task(i + 1);
                            });
                      });
}

void GameComplete::fill_slot(size_t i, const std::string& picture) {
  allGames[i].Icon = picture;
  SceneNode* button = node().find_child("game" + std::to_string(i + 1));
  if (!button) return;
  promo::show_picture(button, picture);
  BehaviourRef<GameComplete> self(this);
  ButtonExtension::AddEventListener(*button, [self, i] {
    if (GameComplete* gc = self.get()) gc->ItemClicked(int(i));
  });
}

void GameComplete::ItemClicked(int itemIndex) {
  if (itemIndex < 0 || size_t(itemIndex) >= allGames.size() || allGames[size_t(itemIndex)].Icon.empty()) return;
  promo::open_remote_link(scene(), allGames[size_t(itemIndex)].Gameurl);
}

void GameComplete::more_game() { promo::open_remote_link(scene(), portal_url); }

void GameComplete::fb_fun() { promo::open_remote_link(scene(), social_url); }

}  // namespace lk
