// GameHost: a game folder loaded into a headless host with the services a program would give it
// (silent sound, engine-drawn dialogs, simulated ads), for tests written outside the project and
// for the tools (walkthrough runner, random tester).
//
//   lk::GameHost game("games/demo");
//   if (std::string bad = game.start(); !bad.empty()) FAIL() << bad;
//   ASSERT_EQ(game.tap("Title/Play_Page/Play"), "");
//   game.wait(0.5f);
//   EXPECT_TRUE(game.shown("Bg1"));
//
// Paths are node paths from the scene root, or "item:N" for the picture of item N in the
// inventory bar. Input helpers answer "" when the input was given and otherwise say why not (the
// node is hidden, covered, has no collider), so a test fails with the reason a player would see.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Global.h"
#include "host/audio/null_audio.h"
#include "host/backend/headless/headless.h"
#include "host/io/fake_http.h"
#include "host/log.h"
#include "host/scene/key_focus.h"
#include "host/services/dialogs.h"
#include "host/services/simulated_ads.h"

namespace lk {

struct GameHostOptions {
  PlatformId platform = PlatformId::Other;
  std::string data_dir;  // empty: a fresh temporary folder
  float step_seconds = 1.f / 60.f;
  // Runs after every program start, before the scene loads (install services, e.g. HTTP).
  std::function<void(HeadlessHost&)> on_start;
};

class GameHost {
 public:
  explicit GameHost(std::string game_dir, GameHostOptions options = {});
  ~GameHost();

  // Loads and starts the game (two frames run); "" or what went wrong (load errors, an error line
  // logged while starting).
  std::string start();
  // Ends the program and starts it again on the same data folder (saves are flushed first).
  std::string restart();

  HeadlessHost& host() { return host_; }
  Scene& scene() { return host_.scene(); }
  NullAudio& audio() { return *audio_; }
  EngineDialogs& dialogs() { return *dialogs_; }
  SimulatedAdNetwork& ads() { return *ads_; }
  // Keyboard play, attached as the programs attach it (Tab, arrows, Enter and Space move and use
  // the focus ring instead of reaching the game).
  KeyFocus& keys() { return keys_; }
  const std::string& game_dir() const { return game_dir_; }

  SceneNode* find(const std::string& path);
  bool shown(const std::string& path);
  // " (PARENT is not shown)" for the nearest inactive node on the way to the root, or "".
  std::string hidden_because(const std::string& path);

  // "" when a player could press the node now (shown, enabled collider, topmost at its centre);
  // `at` gets the point.
  std::string pressable(const std::string& path, Vec2& at);
  std::string tap(const std::string& path);
  // Presses FROM (as tap would) and lets go over TO's point, which must be on an enabled collider
  // of TO or of a shown node under it: what the dragged item's trigger can meet.
  std::string drag(const std::string& from, const std::string& to, int frames = 20);
  void wait(float seconds) { host_.step_seconds(seconds); }

  // The log lines written since the last call (the in-memory log is emptied).
  std::vector<LogLine> take_log();
  // The save file on disk, decoded; false with the reason when there is none or it is unreadable.
  bool read_save(Global::SaveData& d, std::string& why);

 private:
  std::string boot();
  // The scene as the last load left it, before it started, and the files it was made from:
  // a restart copies it instead of loading again while those files are unchanged.
  void keep_loaded(Scene& s, const std::vector<std::string>& files);
  bool loaded_still_current() const;
  // Loads a sound into the audio service; a file decoded before and unchanged since is not read again.
  bool load_sound(const std::string& name, const std::string& file);

  std::string game_dir_;
  GameHostOptions opt_;
  FakeHttp http_;  // before the host: the scene's behaviours may still reach it as they go
  HeadlessHost host_;
  std::unique_ptr<NullAudio> audio_;
  std::unique_ptr<EngineDialogs> dialogs_;
  std::unique_ptr<SimulatedAdNetwork> ads_;
  KeyFocus keys_;
  std::unique_ptr<Scene> loaded_;
  std::vector<FileStamp> loaded_files_;
  std::map<std::string, std::pair<FileStamp, std::shared_ptr<const AudioClip>>> clips_;  // decoded sound files by path
};

}  // namespace lk
