// A loaded scene copied before it starts (what a restart of the same files uses instead of
// loading again) is the same scene: tree, components, behaviour fields, references into the copy.
#include "host/log.h"
#include "loader_support.h"

namespace lk::test {
namespace {

// The first test loads scene.json from here and expects this same string back as the copy's
// base_dir, so it must stay without a trailing slash.
const std::string kGameDir = std::string(LATCHKEY_TEST_DIR) + "/host/loader/fixtures/game";

// Everything a load sets, one line per node in tree order; behaviour fields as their scene values
// (references as node paths).
std::string dump(Scene& scene) {
  // Scenes are compared by plain string equality on this text. std::to_string prints six decimals,
  // so a smaller difference in a position or scale does not show.
  std::string out;
  auto vec = [](Vec3 v) { return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z); };
  // An explicit stack walks the tree depth first, so deep scenes cost no recursion.
  std::vector<const SceneNode*> stack{&scene.root()};
  while (!stack.empty()) {
    const SceneNode* n = stack.back();
    stack.pop_back();
    out += "/" + n->path() + " name=" + n->name() + " tag=" + n->tag + " label=" + n->label +
           " active=" + std::to_string(n->active_self()) + " p=" + vec(n->local_position) +
           " s=" + vec(n->local_scale) + " r=" + vec(n->local_euler);
    if (const Sprite* s = n->sprite())
      out += " sprite=" + s->picture + ":" + std::to_string(s->size.x) + "x" + std::to_string(s->size.y) + "/" +
             std::to_string(s->pivot.y) + "/" + std::to_string(s->sorting_order);
    if (const BoxCollider* c = n->collider())
      out += " collider=" + std::to_string(c->size.x) + "x" + std::to_string(c->size.y) +
             (c->trigger ? " trigger" : "") + (c->enabled ? "" : " off");
    if (n->mask()) out += " mask";
    if (const Text* t = n->text()) out += " text=" + t->text;
    if (n->fill()) out += " fill";
    if (const ParticleEmitter* p = n->particles()) out += " particles=" + std::to_string(p->burst_count);
    if (const AudioSource* a = n->audio()) out += " audio=" + a->clip;
    // Just the number of clips is compared; a change inside a clip would not show in the dump.
    if (const Animation* a = n->animation()) out += " clips=" + std::to_string(a->clips.size());
    for (const auto& b : n->behaviours()) {
      out += " " + b->class_name() + "{";
      // References are written as paths, so a copy still pointing into the source would give the
      // same text. That is why the tests below also compare node and behaviour addresses.
      for (const FieldInfo& f : b->class_info()->fields) out += f.name + "=" + f.write(*b).dump() + ";";
      out += "}";
    }
    out += "\n";
    // Children are pushed last to first so that child 0 is popped next and its subtree is printed
    // before child 1. Testing i before the decrement also ends the loop at once for a node without
    // children, where an unsigned index would otherwise wrap.
    for (size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
  }
  return out;
}

// Compares roots by address, so a node at the same path in the other scene gives false, as does
// null.
bool in(Scene& scene, const SceneNode* n) { return n && const_cast<SceneNode*>(n)->root() == &scene.root(); }

TEST(LoaderCopy, GameOnDiskCopiesWithItsResourcesAndReferencesIntoTheCopy) {
  register_loader_classes();
  Scene loaded;
  const LoadResult r = load_scene(loaded, kGameDir + "/scene.json");
  ASSERT_TRUE(r.ok) << r.error_text();
  EXPECT_EQ(r.files, (std::vector<std::string>{"scene.json", "rooms/room.json"}));
  // Taken before the copy, so that a change made to the source while copying shows up below.
  const std::string before = dump(loaded);
  Scene copy;
  ASSERT_TRUE(copy.copy_unstarted(loaded));
  EXPECT_EQ(dump(copy), before);
  EXPECT_EQ(dump(loaded), before) << "the source is left as it was";
  EXPECT_EQ(copy.resources().base_dir, kGameDir);
  ASSERT_NE(copy.resources().picture("item"), nullptr);
  EXPECT_EQ(copy.resources().picture("item")->width, 40);
  ASSERT_NE(copy.resources().sound("Clk_snd"), nullptr);

  // The door is looked up in the same room as its button, so a reference that landed in the other
  // room fails too.
  for (const char* room : {"rooms/Bg1", "rooms/Bg2"}) {
    SceneNode* door = copy.find(std::string(room) + "/door");
    auto* button = copy.find(std::string(room) + "/button")->get<LoaderButton>();
    ASSERT_TRUE(door && button);
    EXPECT_EQ(button->target.get(), door) << room;
    EXPECT_EQ(button->on_click.node.get(), door) << room;
  }
  // Bindings call the copy's behaviours once it runs; the source never starts.
  copy.start();
  EXPECT_TRUE(copy.find("rooms/Bg1/button")->get<LoaderButton>()->on_click.call());
  EXPECT_EQ(copy.find("rooms/Bg1/door")->get<LoaderDoor>()->opened, 1);
  EXPECT_EQ(loaded.find("rooms/Bg1/door")->get<LoaderDoor>()->opened, 0);
  EXPECT_FALSE(loaded.started());
}

TEST(LoaderCopy, ReferencesToLaterNodesListsAndTheRootPointIntoTheCopy) {
  // References run both ways here: the root and "a" name /z/btn, which comes after them in tree
  // order, while btn names /a/kid, which comes before it. A copy that resolved references node by
  // node, as it went, would miss the first kind.
  const Files files = {{"scene.json", R"({"game": {"canvas": {"reference": [800, 600], "match": 1}},
    "root": {"name": "Top", "tag": "t", "scale": 2, "behaviours": {"LoaderDoor": {"label": "root", "button": "/z/btn"}},
      "children": [
        {"name": "a", "active": false, "collider": {"size": [1, 2], "trigger": true},
         "behaviours": {"LoaderDoor": {"cells": ["/", ".", "/z", "/z/btn"], "button": "/z/btn", "speed": 3}},
         "children": [{"name": "kid", "text": {"text": "hi"}, "particles": {"burst_count": 4}}]},
        {"name": "z", "children": [{"name": "btn", "behaviours": {"LoaderButton": {"target": "/a/kid", "count": 2}}}]}]}})"}};
  Scene loaded;
  const LoadResult r = load_files(loaded, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  EXPECT_TRUE(r.files.empty()) << "the root file was given as text";
  Scene copy;
  ASSERT_TRUE(copy.copy_unstarted(loaded));
  EXPECT_EQ(dump(copy), dump(loaded));
  EXPECT_EQ(copy.viewport().reference, (Vec2{800, 600}));
  EXPECT_EQ(copy.viewport().match, 1);

  auto* btn = copy.find("z/btn")->get<LoaderButton>();
  auto* door = copy.find("a")->get<LoaderDoor>();
  ASSERT_TRUE(btn && door);
  EXPECT_EQ(door->button.get(), btn) << "a behaviour on a node copied after the holder";
  EXPECT_EQ(copy.root().get<LoaderDoor>()->button.get(), btn);
  EXPECT_EQ(btn->target.get(), copy.find("a/kid"));
  ASSERT_EQ(door->cells.size(), 4u);
  // Same order as "cells" in the scene text: "/" is the root, "." the node holding the field, the
  // others absolute paths.
  const std::vector<SceneNode*> cells = {&copy.root(), copy.find("a"), copy.find("z"), copy.find("z/btn")};
  for (size_t k = 0; k < cells.size(); ++k) {
    EXPECT_EQ(door->cells[k].get(), cells[k]) << "cell " << k;
    EXPECT_TRUE(in(copy, door->cells[k].get())) << "cell " << k;
  }

  // The copy runs as the loaded scene would: the inactive subtree stays inactive, the rest starts.
  copy.start();
  EXPECT_TRUE(copy.root().get<LoaderDoor>()->created());
  EXPECT_FALSE(door->created());
  EXPECT_TRUE(btn->created());
  // Activating a node after the start creates its behaviours then.
  copy.find("a")->set_active(true);
  EXPECT_TRUE(door->created());
}

TEST(LoaderCopy, OnlyIntoAFreshSceneAndOnlyFromOneThatHasNotStarted) {
  const Files files = {{"scene.json", scene_with(R"({"name": "a", "behaviours": {"LoaderDoor": {}}})")}};
  Scene loaded;
  ASSERT_TRUE(load_files(loaded, files).ok);
  Scene busy;
  // One added child is enough to make the scene no longer fresh. The count of 1 below shows that a
  // refused copy adds nothing.
  busy.root().add_child("x");
  EXPECT_FALSE(busy.copy_unstarted(loaded));
  EXPECT_EQ(busy.root().child_count(), 1u);
  Scene started;
  started.start();
  EXPECT_FALSE(started.copy_unstarted(loaded));
  EXPECT_EQ(started.root().child_count(), 0u);
  // Must come after the two refusals above: while the source is unstarted, the target is the sole
  // reason for them. From here the target is fresh and the source is the reason.
  loaded.start();
  Scene late;
  EXPECT_FALSE(late.copy_unstarted(loaded)) << "its behaviours have had their calls";
  EXPECT_EQ(late.root().child_count(), 0u);
}

}  // namespace
}  // namespace lk::test
