/*
 * Checks what a live reload relies on: noting where the player stands, putting a fresh game back
 * there, and noticing that a folder changed. The two restore tests play in one GameHost, carry a
 * PlaceInGame value out of its block, and start a second host on the same data folder, so the
 * place is rebuilt from the save and that value alone. The sound test runs the reload steps by
 * hand on a single HeadlessHost, where the order of the calls matters. The remaining tests need no
 * running game.
 */
#include "game/tools/live_reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/register.h"
#include "game/tools/game_host.h"
#include "host/audio/null_audio.h"
#include "host/audio/synth.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "tests/game/demo/mini_game.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

TEST(LiveReload, AFreshGameGoesBackToTheRoomAndViewOnTheSameSave) {
  set_log_echo(false);
  const std::string demo = shipped_game_dir();
  const std::string data = (std::filesystem::temp_directory_path() / "latchkey_reload_test").string();
  // A save left by an earlier, interrupted run would otherwise be picked up by the first host and
  // change where the game starts.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  GameHostOptions o;
  o.data_dir = data;
  // Declared outside the block so that it outlives the first host, which must be destroyed before
  // the second one opens the same data folder.
  PlaceInGame place;
  {
    GameHost game(demo, o);
    ASSERT_EQ(game.start(), "");
    EXPECT_FALSE(place_of(game.scene()).playing);
    ASSERT_EQ(to_first_room(game), "");
    ASSERT_EQ(game.tap("inventory/right_arw"), "");
    game.wait(1);
    ASSERT_EQ(game.tap("Bg2/desk/spot1"), "");
    game.wait(1);
    place = place_of(game.scene());
    EXPECT_TRUE(place.playing);
    // The numbers are those in the node names: the arrow led to Bg2, and tapping its spot1 opened
    // zoom1.
    EXPECT_EQ(place.room, 2);
    EXPECT_EQ(place.view, 1);
  }
  GameHost again(demo, o);
  ASSERT_EQ(again.start(), "");
  EXPECT_EQ(restore_place(again.scene(), place), "");
  EXPECT_TRUE(again.shown("zoom_container/zoom1"));
  EXPECT_EQ(Global::current_bg, 2);
  EXPECT_FALSE(again.shown("Bg1"));
  // Room 42 with view 0, which means no view. A place that no longer exists comes back as a
  // message, while success is the empty string.
  EXPECT_NE(restore_place(again.scene(), {true, 42, 0}).find("room Bg42 is gone"), std::string::npos);
  std::filesystem::remove_all(data);
  set_log_echo(true);
}

// A container view opened from the bar (the satchel) is opened again the same way.
TEST(LiveReload, AContainerViewOpenFromTheBarIsOpenedAgain) {
  set_log_echo(false);
  const std::string data = (std::filesystem::temp_directory_path() / "latchkey_reload_inner_test").string();
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  GameHostOptions o;
  o.data_dir = data;
  PlaceInGame place;
  {
    GameHost game(shipped_game_dir(), o);
    ASSERT_EQ(game.start(), "");
    ASSERT_EQ(to_first_room(game), "");
    for (const char* tap : {"Bg1/door3", "Bg1/door3/object/obj2", "inventory/right_arw"}) {
      ASSERT_EQ(game.tap(tap), "") << tap;
      game.wait(1.2f);
    }
    // Item 2 came from the taps above. Used on board7 it uncovers obj9, and once that is in the
    // bar, tapping item 9 opens inner1.
    ASSERT_EQ(game.drag("item:2", "Bg2/board7"), "");
    game.wait(1);
    ASSERT_EQ(game.tap("Bg2/board7/object/obj9"), "");
    game.wait(1.2f);
    ASSERT_EQ(game.tap("item:9"), "");
    game.wait(1);
    ASSERT_TRUE(game.shown("zoom_container/inner1"));
    place = place_of(game.scene());
    EXPECT_EQ(place.inner, 1);
  }
  GameHost again(shipped_game_dir(), o);
  ASSERT_EQ(again.start(), "");
  EXPECT_EQ(restore_place(again.scene(), place), "");
  EXPECT_TRUE(again.shown("zoom_container/inner1"));
  // Without its item in the bar the view cannot open, and the reload says so.
  PlaceInGame other = place;
  other.inner = 2;
  EXPECT_NE(restore_place(again.scene(), other).find("inner2"), std::string::npos);
  std::filesystem::remove_all(data);
  set_log_echo(true);
}

// Room and view numbers come from node names, which a maker may spell any way: one too large for
// a number is no room, not an exception that ends the program.
void write_wav(const std::string& path, float seconds) {
  // One voice sets the length of the clip, so the duration read back later tells which writing of
  // the file was loaded.
  SynthRecipe r;
  r.voices.push_back(Voice{});
  r.voices.back().length = seconds;
  const std::vector<uint8_t> wav = synth_wav(r);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
}

// A sound file re-rendered during a live reload reaches the game's own sound list (the game plays
// "Bg_snd", not the resource's channel "s"), as the reload in `latchkey play --watch` does it.
TEST(LiveReload, AChangedSoundFileIsHeardInTheNextScene) {
  set_log_echo(false);
  register_game_classes();
  bool ok = false;
  const std::string dir = write_mini_game({}, ok);
  ASSERT_TRUE(ok);
  // Declared before the host because the host's platform keeps a plain pointer to it: locals are
  // destroyed in reverse order, so the audio goes last.
  NullAudio audio;
  HeadlessHost host;
  host.platform().audio_service = &audio;
  auto run = [&](float seconds) {
    write_wav(dir + "/s.wav", seconds);
    audio.stop_all();
    host.restart();
    Registry::instance().reset_class_state();
    ASSERT_TRUE(load_scene(host.scene(), dir + "/scene.json").ok);
    // The files are loaded under their resource name, here "s". The scene's sound list maps
    // "Bg_snd" to that clip, and the check below follows this link.
    for (const auto& [name, sound] : host.scene().resources().sounds())
      audio.load(name, host.scene().resources().resolve(sound.file));
    host.start();
    host.step(2);
    ASSERT_TRUE(audio.channel("Bg_snd"));
    EXPECT_NEAR(audio.channel("Bg_snd")->clip->seconds(), seconds, 0.01);
  };
  run(0.1f);
  run(2.0f);
  std::filesystem::remove_all(dir);
  set_log_echo(true);
}

// Both numbers exceed 2147483647, the largest 32-bit int, and each must read as 0, the value for
// no room or view.
TEST(LiveReload, ARoomNumberTooLargeIsNoRoom) {
  HeadlessHost host;
  host.scene().root().add_child("Bg99999999999");
  host.scene().root().add_child("zoom_container").add_child("zoom4294967296");
  PlaceInGame p;
  EXPECT_NO_THROW(p = place_of(host.scene()));
  EXPECT_EQ(p.room, 0);
  EXPECT_EQ(p.view, 0);
}

TEST(LiveReload, TheFolderSignatureChangesWithAnyFile) {
  const std::string dir = (std::filesystem::temp_directory_path() / "latchkey_sig_test").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/rooms");
  std::ofstream(dir + "/scene.json") << "{}";
  const std::string a = folder_signature(dir);
  EXPECT_EQ(folder_signature(dir), a);
  std::ofstream(dir + "/rooms/hall.json") << "{}";
  const std::string b = folder_signature(dir);
  EXPECT_NE(b, a);
  // Two quick writes can carry the same modification time, so the test changes the size as well.
  std::ofstream(dir + "/rooms/hall.json") << "{\"root\": {}}";  // longer: another size
  EXPECT_NE(folder_signature(dir), b);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lk::test
