/*
 * Records the finished game, then fills four promotion buttons from a downloaded games list. The
 * list becomes allGames, icon_task walks it for icons shipped with the game, and download_task
 * then fetches those still lacking. Both passes go through show_icon, which decodes one picture
 * and calls the pass again for the next record. A record's Icon field is the shared sign that its
 * button is filled: the second pass skips such records and ItemClicked accepts only them.
 */
#include "game/promo/GameComplete.h"

#include <algorithm>
#include <cctype>
#include <optional>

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
      .field("social_url", &GameComplete::social_url)
      .field("shipped_icons", &GameComplete::shipped_icons);
  b.op("ItemClicked", &GameComplete::ItemClicked)
      .op("more_game", &GameComplete::more_game)
      .op("fb_fun", &GameComplete::fb_fun);
  b.reset([] { Global = BehaviourRef<lk::Global>(); });
}

void GameComplete::on_first_frame() {
  Global = lk::Global::find_global(node());
  lk::Global* g = Global.get();
  promo::set_text(node().find_child("Score"), std::to_string(lk::Global::Score));
  // Cleared before SaveGame so that the save already carries it.
  lk::Global::resume = false;
  if (g) g->SaveGame();

  BehaviourRef<GameComplete> self(this);
  // The rest of the method does not depend on the answer, so the pop-up is scheduled even when the
  // list fails or no address is set.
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
  if (g)
    invoke(g, &lk::Global::popup_open, kPopupDelay);
  else
    log_warning("GameComplete: no controller for the promoted-games pop-up");
}

namespace {
// The file name at the end of an icon address when it is a plain picture name, else "".
std::string icon_file_name(const std::string& url) {
  // Drops query and fragment first, so a slash or dot inside them cannot be taken for part of the
  // name: "icons/cat.png?v=2" gives "cat.png". Without any slash, rfind returns npos, npos + 1
  // wraps to 0 and the whole text is the name.
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::string name = path.substr(path.rfind('/') + 1);
  // The name is appended to a folder path, so only short plain names pass; a leading dot rules out
  // "..".
  if (name.empty() || name.size() > 128 || name.front() == '.') return {};
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return {};
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const std::string e(ext);
    // The name must be longer than the extension, and case counts: "cat.PNG" gives "" and is left
    // to download_task.
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return name;
  }
  return {};
}
}  // namespace

// Walks at most four records and then starts the download pass. With no shipped folder, every
// record is skipped and downloads begin at once.
void GameComplete::icon_task(size_t i) {
  const size_t n = std::min(kSlots, allGames.size());
  if (i >= n) return download_task(0);
  const std::string file = shipped_icons.empty() ? std::string() : icon_file_name(allGames[i].IconUrl);
  if (file.empty()) return icon_task(i + 1);
  std::string folder = shipped_icons;
  if (folder.back() != '/') folder += '/';
  BehaviourRef<GameComplete> self(this);
  promo::fetch(scene(), folder + file, true, promo::kMaxPictureBytes, [self, i](std::optional<std::string> body) {
    if (GameComplete* c = self.get()) c->show_icon(i, std::move(body), &GameComplete::icon_task);
  });
}

void GameComplete::download_task(size_t i) {
  if (i >= kSlots || i >= allGames.size()) return;
  if (!allGames[i].Icon.empty()) return download_task(i + 1);
  BehaviourRef<GameComplete> self(this);
  promo::fetch_listed(scene(), allGames[i].IconUrl, games_list_url, promo::kMaxPictureBytes,
                      [self, i](std::optional<std::string> body) {
                        if (GameComplete* c = self.get())
                          c->show_icon(i, std::move(body), &GameComplete::download_task);
                      });
}

// next is the pass that called, so one routine serves both. It is called on failure too, which
// keeps one bad icon from stopping the rest.
void GameComplete::show_icon(size_t i, std::optional<std::string> body, void (GameComplete::*next)(size_t)) {
  if (!body || i >= allGames.size()) return (this->*next)(i + 1);
  const std::string name = "complete_icon_" + std::to_string(i + 1);
  BehaviourRef<GameComplete> self(this);
  // Decoded now on the desktop, frames later in the web build: the slot fills then.
  request_remote_picture(scene(), name, std::move(*body), 10, [self, i, name, next](bool ok, const std::string& why) {
    GameComplete* c = self.get();
    if (!c) return;
    if (ok && i < c->allGames.size())
      c->fill_slot(i, name);
    else if (!ok)
      log_info("GameComplete: icon " + std::to_string(i + 1) + " refused: " + why);
    (c->*next)(i + 1);
  });
}

void GameComplete::fill_slot(size_t i, const std::string& picture) {
  // Set even when the button is missing, so the record is not downloaded again.
  allGames[i].Icon = picture;
  SceneNode* button = node().find_child("game" + std::to_string(i + 1));
  if (!button) return;
  promo::show_picture(button, picture);
  BehaviourRef<GameComplete> self(this);
  // Listeners add up on a button; as download_task skips filled records, the second pass does not
  // add another.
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
