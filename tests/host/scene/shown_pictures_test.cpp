#include <gtest/gtest.h>

#include "host/backend/headless/headless.h"
#include "host/scene/scene.h"

namespace lk::test {
namespace {

// A closed screen with a backdrop, a shown button, a hidden pop-up and a button whose sprite is
// off, beside an open room: what the next frame shows, and what the screen will show once opened.
TEST(ShownPictures, TheNextFrameAndAScreenAboutToOpen) {
  HeadlessHost host;
  Scene& scene = host.scene();
  Resources& res = scene.resources();
  for (const char* name : {"room", "backdrop", "button", "popup", "off", "twice"})
    res.add_picture({name, std::string("art/") + name + ".png", 8, 8, 100, {0.5f, 0.5f}, 0});
  auto sprite = [](SceneNode& parent, const char* name, const char* picture) -> SceneNode& {
    SceneNode& n = parent.add_child(name);
    n.add_sprite().picture = picture;
    return n;
  };
  sprite(scene.root(), "Room", "room");
  sprite(scene.root(), "Room2", "twice");
  SceneNode& screen = sprite(scene.root(), "Title", "backdrop");
  SceneNode& page = screen.add_child("Page");
  sprite(page, "Play", "button");
  sprite(page, "Again", "twice");
  sprite(screen, "Popup", "popup").set_active(false);
  sprite(screen, "Off", "off").sprite()->enabled = false;
  screen.set_active(false);
  scene.start();

  auto files = [&](std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(res.resolve(std::string("art/") + n + ".png"));
    return out;
  };
  EXPECT_EQ(shown_picture_files(scene), files({"room", "twice"}));
  EXPECT_EQ(picture_files_if_shown(scene, screen), files({"backdrop", "button", "twice"}));
  // Under a closed parent the screen still counts as opened with it.
  EXPECT_EQ(picture_files_if_shown(scene, page), files({"button", "twice"}));
}

}  // namespace
}  // namespace lk::test
