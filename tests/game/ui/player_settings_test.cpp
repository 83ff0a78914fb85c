#include "game/ui/Player_Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/tools/game_host.h"
#include "host/render/draw_list.h"
#include "host/render/text_layout.h"

namespace lk::test {
namespace {

TEST(PlayerSettings, TextScaleAndSafeColoursAreKeptBesideTheSave) {
  set_log_echo(false);
  GameHost game(std::string(LATCHKEY_TEST_DIR) + "/../games/demo");
  ASSERT_EQ(game.start(), "");
  ASSERT_EQ(game.tap("Title/Play_Page/Play"), "");
  game.wait(1);
  ASSERT_EQ(game.tap("Menu/setting_btn"), "");
  game.wait(0.5f);
  ASSERT_EQ(game.tap("Menu/text_size"), "");
  game.wait(0.5f);
  ASSERT_EQ(game.tap("Menu/text_size"), "");
  game.wait(0.5f);
  ASSERT_EQ(game.tap("Menu/colours"), "");
  game.wait(0.5f);
  EXPECT_FLOAT_EQ(game.scene().text_scale(), 1.5f);
  EXPECT_TRUE(game.scene().safe_colours());

  // Drawn larger; a glow becomes a bright ring.
  const DrawList& dl = game.host().draw_list();
  bool scaled = false;
  for (const DrawItem& it : dl.items)
    if (it.kind == DrawKind::Text && it.text == "Text size: 1.5x")
      scaled = it.font_size == 45 && it.base_font_size == 30;
  EXPECT_TRUE(scaled);

  Global::SaveData d;
  std::string why;
  ASSERT_TRUE(game.read_save(d, why)) << why;  // the save record is untouched and still decodes
  Player_Settings* ps = game.find("player_settings")->get<Player_Settings>();
  ASSERT_TRUE(ps);
  EXPECT_TRUE(std::filesystem::exists(ps->settings_path()));
  ASSERT_EQ(game.restart(), "");
  EXPECT_FLOAT_EQ(game.scene().text_scale(), 1.5f);  // from the title on
  EXPECT_TRUE(game.scene().safe_colours());
  set_log_echo(true);
}

TEST(PlayerSettings, AScaledTextShrinksBackIntoItsBox) {
  // Fallback metrics: 1.2 em lines, 0.55 em per character.
  const Vec2 box{290, 60};
  EXPECT_FLOAT_EQ(fit_font_size(nullptr, "Sounds: on", 45, 30, box), 45);  // one line of 54 px fits
  const float fs = fit_font_size(nullptr, "A much longer label that wraps", 45, 30, box);
  EXPECT_LT(fs, 45);
  EXPECT_GE(fs, 30);
  EXPECT_FLOAT_EQ(fit_font_size(nullptr, "x", 45, 30, {0, 0}), 45);  // no box height: as wanted
}

}  // namespace
}  // namespace lk::test
