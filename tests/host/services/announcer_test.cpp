#include "host/services/announcer.h"

#include <gtest/gtest.h>

#include "host/backend/headless/headless.h"
#include "host/scene/key_focus.h"
#include "host/services/dialogs.h"

namespace lk::test {
namespace {

TEST(Announcer, SaysTheFocusDialogsAndCaptionsOnce) {
  HeadlessHost host;
  Scene& scene = host.scene();
  SceneNode& button = scene.root().add_child("setting_btn");
  button.add_collider().size = {50, 50};
  SceneNode& caption = scene.root().add_child("caption");
  caption.tag = "Caption";
  caption.add_text().text = "The drawer is locked.";
  caption.set_active(false);
  host.start();
  KeyFocus keys;
  keys.attach(scene);
  EngineDialogs dialogs;
  dialogs.attach(scene);
  Announcer a;
  std::vector<std::string> spoken;
  a.speak = [&](const std::string& t) { spoken.push_back(t); };
  a.attach(scene, &keys, &dialogs);
  host.add_frame_hook([&] { a.poll(); });

  host.tap_key(Key::Tab);
  caption.set_active(true);
  host.step(12);
  host.step(12);  // still shown, same text: not said again
  caption.text()->text = "It opens.";
  host.step(12);
  dialogs.show({"Exit", "Leave the game?", {"Yes", "", "No"}}, [](DialogAnswer) {});
  host.step(2);
  // The dialog takes the ring onto its focused button, which is read after the dialog.
  EXPECT_EQ(spoken, (std::vector<std::string>{"setting btn", "The drawer is locked.", "It opens.",
                                              "Exit. Leave the game?", "Yes"}));
}

// A setting button keeps the focus while its value changes: the new words are read, once.
TEST(Announcer, TheFocusedControlIsReadAgainWhenItsWordsChange) {
  HeadlessHost host;
  Scene& scene = host.scene();
  SceneNode& button = scene.root().add_child("text_size");
  button.label = "Text size";
  button.add_collider().size = {50, 50};
  Text& words = button.add_child("label").add_text();
  words.text = "Text size: 1x";
  host.start();
  KeyFocus keys;
  keys.attach(scene);
  Announcer a;
  a.attach(scene, &keys, nullptr);
  host.add_frame_hook([&] { a.poll(); });
  host.tap_key(Key::Tab);
  host.step(2);
  words.text = "Text size: 1.25x";
  host.step(2);
  EXPECT_EQ(a.said(), (std::vector<std::string>{"Text size", "Text size: 1.25x"}));
}

}  // namespace
}  // namespace lk::test
