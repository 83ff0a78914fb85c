// Player_Settings: the player's reading settings, kept in their own file beside the game's save
// (SAVE_NAME.settings.json, so the save record itself stays as it is): the text scale (1x,
// 1.25x, 1.5x; every text of the game is drawn that much larger and shrinks back where it would
// overflow its box), colour-blind-safe glows (bright rings instead of warm tints) and the
// language: the system's or the page's by default (host/scene/translations.h; lang/ of the game
// folder), or one the player chose (next_language cycles: system, the game's own texts, each
// translation).
// Put it on a node that is active from the start (the title's texts scale too); menu buttons
// reach it through UI_Button bindings:
//   {"UI_Button": {"on_click": {"node": "/player_settings", "behaviour": "Player_Settings",
//                               "operation": "next_text_scale"}}}
// `text_label` and `colour_label` are text nodes that show the current choices.
#pragma once

#include <string>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/scene/translations.h"

namespace lk {

class Player_Settings : public Behaviour {
 public:
  NodeRef text_label;      // "Text size: 1.25x"
  NodeRef colour_label;    // "Safe colours: on"
  NodeRef language_label;  // "Language: system (fr)"

  static void bind(Binder<Player_Settings>& b);

  void on_create() override;

  void next_text_scale();
  void toggle_safe_colours();
  void next_language();
  // The language shown now ("" for the game's own texts).
  const std::string& language() const { return translations_.applied(); }

  // The file the settings live in, beside the save (data folder / SAVE_NAME.settings.json).
  std::string settings_path() const;

 private:
  void apply();
  void load();
  void store() const;

  int text_step_ = 0;  // 0: 1x, 1: 1.25x, 2: 1.5x
  bool safe_colours_ = false;
  std::string language_choice_;  // "" follow the system, "original", or a language tag
  Translations translations_;
};

}  // namespace lk
