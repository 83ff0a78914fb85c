// GameComplete: the completion screen of every build but Android (node "GameComplete"). Its
// first frame shows the score, saves the finished game as not resumable, hides "Menu", fetches
// the distribution service's games list and opens the promoted-games pop-up 2 s later.
// The four promotion buttons "game1" … "game4" get the icons of the first four listed games,
// one at a time; the task stops at the first missing record, a failed icon (or one over the
// picture caps) leaves its button without a listener. A tap opens the game's page only as an
// http/https address, through the platform's opener (which the web build routes through the
// host page's checked opener). A failed or malformed list leaves the buttons as they are.
// With `shipped_icons` set, a listed game whose icon file name (the last part of its IconUrl)
// lies in that folder of the game shows the shipped icon at once, without a download, so the
// buttons are filled offline too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class GameComplete : public Behaviour {
 public:
  struct Game {
    std::string Gameurl, IconUrl;
    std::string Icon;  // picture made after download
  };

  // ---- scene data (configuration)
  std::string games_list_url;  // the distribution service's games list (JSON array)
  std::string portal_url;      // the maker's portal home page (more_game)
  std::string social_url;      // the maker's social-network page (fb_fun)
  std::string shipped_icons;   // a configured folder of icons shipped with the game, or ""
                               // (e.g. "file://{game}/catalogue/icons/")

  std::vector<Game> allGames;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<GameComplete>& b);

  void on_first_frame() override;

  void ItemClicked(int itemIndex);
  void more_game();
  void fb_fun();

 private:
  // Shipped icons first (slots i ... 3), then downloads for the slots still empty.
  void icon_task(size_t i);
  void download_task(size_t i);
  // Decodes `body` as the icon of record i (filling its slot when it decodes), then `next`(i + 1).
  void show_icon(size_t i, std::optional<std::string> body, void (GameComplete::*next)(size_t));
  // Shows `picture` on button i + 1 and makes it open record i.
  void fill_slot(size_t i, const std::string& picture);
};

}  // namespace lk
