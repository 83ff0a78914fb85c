#include "game/ui/Player_Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/tools/game_host.h"
#include "game/ui/Tap_Caption.h"
#include "host/io/file_read.h"
#include "host/render/draw_list.h"
#include "host/render/text_layout.h"
#include "host/scene/translations.h"
#include "tests/game/shipped_game.h"
#include "tests/host/io/fault_ops.h"

namespace lk::test {
namespace {

TEST(PlayerSettings, TextScaleAndSafeColoursAreKeptBesideTheSave) {
  set_log_echo(false);
  GameHost game(shipped_game_dir());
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
  // Compact JSON, keys in order, as the JSON library writes it.
  EXPECT_EQ(read_file(ps->settings_path()).bytes,
            "{\"language\":\"\",\"safe_colours\":true,\"text_scale\":\"1.5x\"}\n");
  ASSERT_EQ(game.restart(), "");
  EXPECT_FLOAT_EQ(game.scene().text_scale(), 1.5f);  // from the title on
  EXPECT_TRUE(game.scene().safe_colours());
  set_log_echo(true);
}

// The file is flushed before it replaces the old one, as the save is: a write that cannot be
// made durable is reported and leaves the old file whole.
TEST(PlayerSettings, TheFileIsReplacedOnlyOnceItIsOnDisk) {
  set_log_echo(false);
  GameHost game(shipped_game_dir());
  ASSERT_EQ(game.start(), "");
  Player_Settings* ps = game.find("player_settings")->get<Player_Settings>();
  ASSERT_TRUE(ps);
  ps->next_text_scale();
  const std::string before = read_file(ps->settings_path()).bytes;
  ASSERT_NE(before.find("1.25x"), std::string::npos);
  clear_log();
  FaultOps::arm(FaultOps::Mode::FailOnce, 1, EIO, FaultOps::Fsync);
  ps->next_text_scale();
  const bool reached = FaultOps::hit();
  FaultOps::disarm();
  EXPECT_TRUE(reached) << "the new file is flushed";
  EXPECT_TRUE(log_contains("Player_Settings: cannot write", LogLevel::Warning));
  EXPECT_EQ(read_file(ps->settings_path()).bytes, before);
  set_log_echo(true);
}

TEST(PlayerSettings, TheLanguageFollowsTheSystemUntilThePlayerChoosesOne) {
  set_log_echo(false);
  GameHostOptions o;
  o.on_start = [](HeadlessHost& h) { h.platform().language_tag = "fr-CA"; };  // no fr-CA: fr
  GameHost game(shipped_game_dir(), o);
  ASSERT_EQ(game.start(), "");
  auto text = [&](const char* path) { return game.find(path)->text()->text; };
  EXPECT_EQ(text("Title/Play_Page/Play"), "Nouvelle partie");
  Player_Settings* ps = game.find("player_settings")->get<Player_Settings>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->language(), "fr");
  EXPECT_EQ(text("Menu/language/label"), "Langue : système (fr)");
  ps->next_language();  // the game's own texts
  EXPECT_EQ(text("Title/Play_Page/Play"), "New game");
  EXPECT_EQ(text("Menu/language/label"), "Language: original");
  ps->next_language();  // de
  EXPECT_EQ(text("Title/Play_Page/Play"), "Neues Spiel");
  EXPECT_EQ(text("Title/Play_Page/Resume"), "Weiterspielen");
  // The menu's own labels, built by the settings, speak the language too.
  EXPECT_EQ(text("Menu/text_size/label"), "Textgröße: 1x");
  EXPECT_EQ(text("Menu/colours/label"), "Sichere Farben: aus");
  EXPECT_EQ(text("Menu/language/label"), "Sprache: de");
  ASSERT_EQ(game.restart(), "");
  EXPECT_EQ(text("Title/Play_Page/Play"), "Neues Spiel");  // the choice is kept
  set_log_echo(true);
}

TEST(Translations, ReadsPoAndJsonTablesAndReportsBadLines) {
  std::vector<std::string> errors;
  const TranslationTable po = parse_po(
      "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
      "# a comment\nmsgid \"a\"\nmsgstr \"\"\n\"deux \\\"lignes\\\"\\n\"\n\"fin\"\n\n"
      "msgctxt \"\"\n\"menu\"\n"  // a context's further lines belong to no entry
      "#, fuzzy\nmsgid \"b\"\nmsgstr \"peut-être\"\n\n"
      "msgid \"c\"\nmsgstr \"\"\n\n"
      "msgid \"d\"\nmsgstr \"ok\"\nbogus line\nmsgid \"e\nmsgstr \"x\"\n",
      errors);
  EXPECT_EQ(po, (TranslationTable{{"a", "deux \"lignes\"\nfin"}, {"d", "ok"}}));  // fuzzy and empty are missing
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("21: not a po line", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("22: a quote is not closed", 0), 0u) << errors[1];
  errors.clear();
  EXPECT_EQ(parse_po("\xEF\xBB\xBFmsgid \"a\"\nmsgstr \"A\"\n", errors), (TranslationTable{{"a", "A"}}));
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(parse_translation_json(R"({"a": "un", "b": 2, "c": ""})", errors), (TranslationTable{{"a", "un"}}));
  EXPECT_EQ(errors.size(), 1u);
  errors.clear();
  parse_translation_json("[1]", errors);
  EXPECT_EQ(errors.size(), 1u);
  errors.clear();
  parse_translation_json("{\"a\": \"un\"\n \"b\": \"deux\"}", errors);  // a comma left out
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("2: column ", 0), 0u) << errors[0];
}

// Two texts may share a key with words of their own: a language without the key shows each its
// own words, and so does going back to the game's language.
TEST(Translations, TextsSharingAKeyKeepTheirOwnWords) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lk_shared_key_" + std::to_string(::getpid()));
  fs::create_directories(dir / "lang");
  std::ofstream(dir / "lang" / "de.json") << R"({"other": "x"})";
  std::ofstream(dir / "lang" / "fr.json") << R"({"ui.back": "Retour"})";
  Scene scene;
  for (const auto& [name, words] : {std::pair{"a", "Back"}, std::pair{"b", "Close"}}) {
    Text& t = scene.root().add_child(name).add_text();
    t.text = words;
    t.key = "ui.back";
  }
  Translations t;
  EXPECT_TRUE(t.load(dir.string()).empty());
  for (const char* lang : {"de", "fr", ""}) {
    t.apply(scene, lang);
    const bool fr = std::string(lang) == "fr";
    EXPECT_EQ(scene.find("a")->text()->text, fr ? "Retour" : "Back") << lang;
    EXPECT_EQ(scene.find("b")->text()->text, fr ? "Retour" : "Close") << lang;
  }
  fs::remove_all(dir);
}

// Which files of lang/ count: .po and .json files by name order, not folders, hidden names or
// other extensions; a second file for one language and a file over 1 MiB are reported.
TEST(Translations, TheLanguageFolderIsReadByNameAndExtension) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lk_lang_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "lang" / "it.po");  // a folder, not a table
  auto write = [&](const char* name, const std::string& text) {
    std::FILE* f = std::fopen((dir / "lang" / name).string().c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  write("fr.po", "msgid \"a\"\nmsgstr \"un\"\n");
  write("fr.json", R"({"a": "une"})");
  write("pt.BR.json", R"({"a": "um"})");
  write(".po", "msgid \"a\"\nmsgstr \"x\"\n");
  write("es.txt", "a = uno");
  write("nl.json", std::string((1u << 20) + 1, ' '));
  Translations t;
  const std::vector<std::string> problems = t.load(dir.string() + "/");
  EXPECT_EQ(t.languages(), (std::vector<std::string>{"fr", "pt.BR"}));
  ASSERT_TRUE(t.table("fr"));
  EXPECT_EQ(t.table("fr")->at("a"), "une");  // fr.json sorts before fr.po
  EXPECT_EQ(problems, (std::vector<std::string>{"lang/fr.po:0: a second file for language fr (the first is used)",
                                                "lang/nl.json:0: larger than 1 MiB"}));
  EXPECT_TRUE(Translations().load((dir / "none").string()).empty());
  fs::remove_all(dir);
}

// The shipped game's labels have boxes, so a larger text size shrinks them back inside: those of
// buttons and of the caption's pill within the shape they sit on, the title's and the completion
// screen's within the screen. Every caption a tap brings up fits the pill, wrapped, at its size.
TEST(PlayerSettings, ButtonsTheCaptionAndTheScreensWordsHaveBoxesTheyKeepInside) {
  set_log_echo(false);
  GameHost game(shipped_game_dir());
  ASSERT_EQ(game.start(), "");
  const struct {
    const char* text;
    const char* on;  // the node whose sprite the box lies within ("" for the screen)
  } labels[] = {
      {"Title/Play_Page/Play", "Title/Play_Page/Play"},
      {"Hints/panel/More", "Hints/panel/More"},
      {"Menu/Walkthrough/label", "Menu/Walkthrough"},
      {"Menu/sfx_sound/on", "Menu/sfx_sound"},
      {"feedback/caption/text", "feedback/caption"},
      {"GameComplete/more_games", "GameComplete/more_games"},
      {"GameComplete/game1/name", "GameComplete/game1/frame"},
      {"Title/name", ""},
      {"Title/tagline", ""},
      {"GameComplete/art/title", ""},
      {"GameComplete/art/sub", ""},
      {"GameComplete/score_label", ""},
      {"GameComplete/Score", ""},
  };
  for (const auto& l : labels) {
    const SceneNode* n = game.find(l.text);
    ASSERT_TRUE(n && n->text()) << l.text;
    const Vec2 box = n->text()->box;
    EXPECT_TRUE(box.x > 0 && box.y > 0) << l.text << " has no box";
    const SceneNode* on = *l.on ? game.find(l.on) : nullptr;
    const Vec2 room = on ? on->sprite()->size : game.scene().viewport().reference;
    EXPECT_LE(box.x, room.x) << l.text;
    EXPECT_LE(box.y, room.y) << l.text;
  }
  const Text& caption = *game.find("feedback/caption/text")->text();
  std::vector<SceneNode*> nodes{&game.scene().root()};
  for (size_t i = 0; i < nodes.size(); ++i)
    for (auto& c : nodes[i]->children()) nodes.push_back(c.get());
  size_t captions = 0;
  for (const SceneNode* n : nodes) {
    const Tap_Caption* tc = n->get<Tap_Caption>();
    if (!tc || tc->text.empty()) continue;
    ++captions;
    EXPECT_LE(measure_text(nullptr, tc->text, caption.font_size, caption.box.x).y, caption.box.y) << tc->text;
  }
  EXPECT_GT(captions, 3u);
  set_log_echo(true);
}

TEST(PlayerSettings, AScaledTextShrinksBackIntoItsBox) {
  // Fallback metrics: 1.2 em lines, 0.55 em per character.
  const Vec2 box{290, 60};
  EXPECT_FLOAT_EQ(fit_font_size(nullptr, "Sounds: on", 45, 30, box), 45);  // one line of 54 px fits
  EXPECT_FLOAT_EQ(fit_font_size(nullptr, "x", 45, 30, {0, 0}), 45);        // no box: as wanted
  // Whatever the scale, a text with a box keeps inside it: back toward its own size, below it
  // when even that is too big, and a box without a height keeps the lines of the text's own size.
  struct Case {
    const char* text;
    float wanted, own;
    Vec2 box;
    float lo, hi;  // the size found lies in [lo, hi]
    size_t lines;
  };
  const Case cases[] = {
      {"A much longer label that wraps", 45, 30, {290, 80}, 30, 44, 2},    // two lines at 30 fit
      {"A much longer label that wraps", 45, 30, box, 24, 25, 2},          // not even at 30: below it
      {"A much longer label that wraps", 30, 30, box, 24, 25, 2},          // unscaled and too long
      {"Play online", 30, 20, {130, 0}, 20, 22.4f, 1},                     // one line at 20: one line
      {"Far too long a sentence for this", 30, 30, {100, 20}, 18, 18, 0},  // no smaller than 0.6x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.wanted) + " in " + std::to_string(c.box.y));
    const float fs = fit_font_size(nullptr, c.text, c.wanted, c.own, c.box);
    EXPECT_GE(fs, c.lo);
    EXPECT_LE(fs, c.hi);
    if (c.lines == 0) continue;
    TextLayout l;
    layout_text(nullptr, c.text, {fs, TextAlign::Center, c.box}, l);
    EXPECT_EQ(l.lines.size(), c.lines);
    EXPECT_LE(l.size.x, c.box.x);
  }
  // A word that fits the box's width at its own size is not broken by the larger one, box height
  // or not: "Walkthrough" is 181.5 px at 30 and 226.9 px at 37.5.
  for (const Vec2 word_box : {Vec2{190, 110}, Vec2{190, 0}}) {
    const float w = fit_font_size(nullptr, "Walkthrough", 37.5f, 30, word_box);
    TextLayout l;
    layout_text(nullptr, "Walkthrough", {w, TextAlign::Center, word_box}, l);
    EXPECT_EQ(l.lines.size(), 1u) << "at " << w << " in a box " << word_box.y << " high";
  }
}

}  // namespace
}  // namespace lk::test
