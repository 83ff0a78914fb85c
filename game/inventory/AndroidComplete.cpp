/*
 * Sets up the completion screen, saves the finished game through Global and forwards rating
 * requests to a behaviour looked up by name. The static member Global hides the class of that name
 * inside AndroidComplete, so the code reaches the class through the alias G.
 */
#include "game/inventory/AndroidComplete.h"

#include <string>

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void AndroidComplete::bind(Binder<AndroidComplete>& b) {
  b.op("RequestRating", &AndroidComplete::RequestRating);
  b.reset([] { Global = {}; });
}

void AndroidComplete::on_first_frame() {
  Global = G::find_global(node());
  G* g = Global.get();
  if (SceneNode* score = node().find_child("Score"); score && score->text())
    score->text()->text = std::to_string(G::Score);
  for (const char* n : {"Menu", "inventory"})
    if (SceneNode* x = scene().find(n)) x->set_active(false);
  // Must come before SaveGame, so that the flag is already cleared when the game is saved.
  G::resume = false;
  // Without a Global the score and hidden nodes stay as set, but nothing is saved and no pop-up is
  // scheduled.
  if (!g) return log_error("AndroidComplete: no Global on the root");
  g->SaveGame();
  invoke(g, &G::popup_open, 2.0f);
}

void AndroidComplete::RequestRating() {
  G* g = Global.get();
  call_by_name(g ? behaviour_named(g->EMP_Script, "EMP_Script") : nullptr, "Rating_Game", "AndroidComplete");
}

}  // namespace lk
