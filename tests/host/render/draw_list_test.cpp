/*
 * Builds small scenes node by node, turns them into a draw list with build_draw_list and checks
 * which items and masks come out, in what order and with what values. The fixture holds one scene
 * and one list, and the list shows the scene as it was at the last build, so a change to a node
 * needs another build before it can be checked. Its order() helper builds for itself, while item()
 * reads the list as it stands and needs a build first. Items are tied back to nodes by handle.
 */
#include "host/render/draw_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scene/scene.h"

namespace lk {
namespace {

class DrawListTest : public ::testing::Test {
 protected:
  Scene scene;
  DrawList list;

  // Without a parent the node goes under the scene's root. The default picture name gives the
  // sprite something to draw; an empty one leaves it without a picture.
  SceneNode& sprite(const std::string& name, int order, SceneNode* parent = nullptr, const std::string& pic = "pic") {
    SceneNode& n = (parent ? *parent : scene.root()).add_child(name);
    Sprite& s = n.add_sprite();
    s.picture = pic;
    s.sorting_order = order;
    return n;
  }
  std::string name_of(const DrawItem& it) {
    for (SceneNode* n : all_nodes())
      if (n->handle() == it.node) return n->name();
    return "?";
  }
  // Walks the tree with a stack, so the last child is visited first. The result is good for
  // looking nodes up, not for checking tree order.
  std::vector<SceneNode*> all_nodes() {
    std::vector<SceneNode*> out, stack{&scene.root()};
    while (!stack.empty()) {
      SceneNode* n = stack.back();
      stack.pop_back();
      out.push_back(n);
      for (auto& c : n->children()) stack.push_back(c.get());
    }
    return out;
  }
  // Rebuilds the list and names its items in drawing order. A node that draws several items is
  // named once for each.
  std::vector<std::string> order() {
    build_draw_list(scene, list);
    std::vector<std::string> out;
    for (const DrawItem& it : list.items) out.push_back(name_of(it));
    return out;
  }
  // A missing item is recorded as a failure and an empty item is returned, so the test goes on
  // without following a null pointer. The reference points into the list, so take it again after a
  // rebuild.
  const DrawItem& item(const SceneNode& n, DrawKind k = DrawKind::Picture) {
    const DrawItem* it = list.find(n.handle(), k);
    EXPECT_NE(it, nullptr) << n.name();
    static DrawItem none;
    return it ? *it : none;
  }
};

using V = std::vector<std::string>;

// Tree order here is a, b, b1, b2, c, d, e, so the three nodes of order 5 come out as a, b1, e.
// Compared as unsigned numbers, b at -3 and b2 at INT32_MIN would land behind the others.
TEST_F(DrawListTest, SortsBySortingOrderThenTreeOrder) {
  sprite("a", 5);
  SceneNode& b = sprite("b", -3);
  sprite("b1", 5, &b);
  sprite("b2", INT32_MIN, &b);
  sprite("c", 0);
  sprite("d", INT32_MAX);
  sprite("e", 5);
  EXPECT_EQ(order(), (V{"b2", "b", "c", "a", "b1", "e", "d"}))
      << "ties keep depth-first tree order; extreme orders sort as signed numbers";
  // Moving a node in its parent's child list changes only the ties.
  scene.find("e")->set_sibling_index(0);
  EXPECT_EQ(order(), (V{"b2", "b", "c", "e", "a", "b1", "d"}));
}

TEST_F(DrawListTest, OneNodeDrawsPictureShapeAndTextInThatOrder) {
  SceneNode& n = sprite("n", 1);
  n.sprite()->shape.kind = ShapeKind::Ellipse;
  n.add_text().text = "hi";
  // Text carries a sorting order of its own, set here to the sprite's so that all three items tie
  // and the kind decides.
  n.text()->sorting_order = 1;
  SceneNode& under = sprite("under", 1);
  // Created last but moved to the front of the child list, so it wins the tie at order 1 and is
  // drawn before all of n's items.
  under.set_sibling_index(0);
  build_draw_list(scene, list);
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[0].node, under.handle());
  EXPECT_EQ(list.items[1].kind, DrawKind::Picture);
  EXPECT_EQ(list.items[2].kind, DrawKind::Shape);
  EXPECT_EQ(list.items[3].kind, DrawKind::Text);
  EXPECT_EQ(list.items[3].text, "hi");
}

// Each node has a different reason to draw nothing: an inactive node or parent, a disabled sprite
// or text, no picture, empty text, and an emitter with no live particles.
TEST_F(DrawListTest, InactiveAndDisabledContributeNothing) {
  SceneNode& off = sprite("off", 0);
  sprite("child_of_off", 0, &off);
  off.set_active(false);
  SceneNode& disabled = sprite("disabled", 0);
  disabled.sprite()->enabled = false;
  sprite("child_of_disabled", 0, &disabled);
  sprite("nothing_to_draw", 0, nullptr, "");
  SceneNode& t = scene.root().add_child("empty_text");
  t.add_text().text = "";
  SceneNode& td = scene.root().add_child("disabled_text");
  td.add_text().text = "x";
  td.text()->enabled = false;
  SceneNode& e = scene.root().add_child("idle_emitter");
  e.add_particles();
  EXPECT_EQ(order(), (V{"child_of_disabled"})) << "a disabled sprite hides itself, not its children";
  off.set_active(true);
  EXPECT_EQ(order(), (V{"off", "child_of_off", "child_of_disabled"}));
}

// Were alpha inherited, the child's would be 0.8 × 0.25 = 0.2 and not 0.8.
TEST_F(DrawListTest, AlphaIsTheSpritesOwnNotInherited) {
  SceneNode& parent = sprite("parent", 0);
  parent.sprite()->set_alpha(0.25f);
  SceneNode& child = sprite("child", 0, &parent);
  child.sprite()->color = {1, 0.5f, 0, 0.8f};
  build_draw_list(scene, list);
  EXPECT_FLOAT_EQ(item(parent).color.a, 0.25f);
  EXPECT_EQ(item(child).color, (Color{1, 0.5f, 0, 0.8f}));
}

TEST_F(DrawListTest, WorldTransformFollowsTheParentChain) {
  SceneNode& p = scene.root().add_child("p");
  p.local_position = {100, 50, 7};
  p.local_scale = {2, 2, 0};  // z scale 0 must not matter
  SceneNode& c = sprite("c", 0, &p);
  c.local_position = {10, 0, 0};
  c.local_euler = {0, 0, 90};
  c.sprite()->size = {4, 2};
  c.sprite()->pivot = {0, 0};
  SceneNode& card = sprite("card", 0, &p);
  // Turning by 60° about y scales x by cos 60° = 0.5. The point (1, 1) becomes (0.5, 1), then (1,
  // 2) after the parent's scale, then (101, 52).
  card.local_euler = {0, 60, 0};  // half as wide
  build_draw_list(scene, list);
  const DrawItem& it = item(c);
  EXPECT_EQ(it.rect.x, 0);
  EXPECT_EQ(it.rect.w, 4);
  // Traced outwards: (4, 0) turns by 90° to (0, 4), moves to (10, 4), doubles to (20, 8) under the
  // parent's scale, and ends at (120, 58).
  const Vec2 corner = it.transform.apply({4, 0});  // the far end of the local x axis
  EXPECT_NEAR(corner.x, 120, 1e-3);
  EXPECT_NEAR(corner.y, 58, 1e-3);
  const Vec2 edge = item(card).transform.apply({1, 1});
  EXPECT_NEAR(edge.x, 101, 1e-3);
  EXPECT_NEAR(edge.y, 52, 1e-3);
}

TEST_F(DrawListTest, MaskClipsItsParentsSubtreeInItsOrderRange) {
  SceneNode& board = scene.root().add_child("board");
  SceneNode& before = sprite("before", 5, &board);  // earlier sibling of the mask node
  SceneNode& tile = board.add_child("tile");
  SpriteMask& m = tile.add_mask();
  // The range leaves out its back end and includes its front end: with 4 and 6, orders 5 and 6 are
  // clipped, 4 and 7 are not. The sprites below sit on each side of both ends.
  m.back_order = 4;
  m.front_order = 6;
  m.size = {10, 20};
  tile.local_position = {3, 0, 0};
  SceneNode& bg = sprite("bg", 6, &tile);
  SceneNode& at_back = sprite("at_back", 4, &tile);
  SceneNode& above = sprite("above", 7, &tile);
  SceneNode& outside = sprite("outside", 5);  // not under the mask's parent
  build_draw_list(scene, list);
  ASSERT_EQ(list.masks.size(), 1u);
  EXPECT_EQ(list.masks[0].node, tile.handle());
  EXPECT_NEAR(list.masks[0].transform.apply({0, 0}).x, 3, 1e-5);
  EXPECT_EQ(list.masks[0].rect.w, 10);
  // The mask's rectangle is centred on its node: 10 wide, so it starts at -5.
  EXPECT_EQ(list.masks[0].rect.x, -5);
  struct Case {
    const SceneNode* n;
    bool clipped;
  } cases[] = {{&before, true}, {&bg, true}, {&at_back, false}, {&above, false}, {&outside, false}};
  for (const Case& c : cases) {
    // An item's mask is the id of a set of masks, with 0 for none. mask_set turns the id into
    // indices into list.masks, so the single mask shows up as index 0.
    const uint32_t id = item(*c.n).mask;
    EXPECT_EQ(id != 0, c.clipped) << c.n->name();
    if (c.clipped) {
      ASSERT_EQ(list.mask_set(id).size(), 1u) << c.n->name();
      EXPECT_EQ(list.mask_set(id)[0], 0u);
    }
  }

  m.enabled = false;
  build_draw_list(scene, list);
  EXPECT_TRUE(list.masks.empty());
  EXPECT_EQ(item(bg).mask, 0u);
  // Enabled again so that the inactive node is the only thing left to switch the mask off.
  m.enabled = true;
  tile.set_active(false);
  build_draw_list(scene, list);
  EXPECT_TRUE(list.masks.empty());
  // Checked on before, which lies outside tile and is still drawn; bg goes inactive together with
  // tile and has no item to look at.
  EXPECT_EQ(item(before).mask, 0u) << "an inactive mask node clips nothing";
}

TEST_F(DrawListTest, RaisedTilesGetTheirOwnMasks) {
  // Photo tiles: each tile masks its own picture at its own order; a raised tile leaves the
  // others' ranges, and a picture in two ranges is drawn inside both masks.
  SceneNode& board = scene.root().add_child("board");
  std::vector<SceneNode*> bgs;
  for (int i = 0; i < 3; ++i) {
    SceneNode& t = board.add_child("b" + std::to_string(i));
    SpriteMask& m = t.add_mask();
    m.front_order = 10 + i;
    // The ranges are one order wide: tile 0 takes order 10, tile 1 order 11 and tile 2 order 12,
    // which are the orders of their own pictures. All the masks share the parent board, so only
    // the orders keep them apart.
    m.back_order = 9 + i;
    bgs.push_back(&sprite("bg" + std::to_string(i), 10 + i, &t));
  }
  SceneNode& wide = board.add_child("wide");
  SpriteMask& wm = wide.add_mask();
  // Takes in orders 11 and 12 but not 10, so bg0 stays in mask 0 alone while bg2 falls in masks 2
  // and 3.
  wm.back_order = 10;
  wm.front_order = 12;
  build_draw_list(scene, list);
  ASSERT_EQ(list.masks.size(), 4u);
  const auto set0 = list.mask_set(item(*bgs[0]).mask);
  const auto set2 = list.mask_set(item(*bgs[2]).mask);
  EXPECT_EQ(std::vector<uint32_t>(set0.begin(), set0.end()), (std::vector<uint32_t>{0}));
  EXPECT_EQ(std::vector<uint32_t>(set2.begin(), set2.end()), (std::vector<uint32_t>{2, 3}));
  EXPECT_NE(item(*bgs[0]).mask, item(*bgs[1]).mask);
  EXPECT_TRUE(list.mask_set(0).empty());
  // An id that no item was given yields an empty set, the same as id 0.
  EXPECT_TRUE(list.mask_set(99).empty());
}

TEST_F(DrawListTest, FillImageReplacesThePictureItem) {
  SceneNode& c = sprite("circle", 2);
  FillImage& f = c.add_fill();
  f.method = FillMethod::Vertical;
  f.origin = 1;
  f.clockwise = false;
  f.fill_amount = 0.4f;
  build_draw_list(scene, list);
  // One item, not two: the fill takes the picture's place and carries the sprite's picture name.
  ASSERT_EQ(list.items.size(), 1u);
  const DrawItem& it = list.items[0];
  EXPECT_EQ(it.kind, DrawKind::Fill);
  EXPECT_EQ(it.name, "pic");
  EXPECT_FLOAT_EQ(it.fill_amount, 0.4f);
  EXPECT_EQ(it.fill_method, FillMethod::Vertical);
  EXPECT_EQ(it.fill_origin, 1);
  EXPECT_FALSE(it.fill_clockwise);
  f.fill_amount = 1.7f;
  build_draw_list(scene, list);
  EXPECT_FLOAT_EQ(list.items[0].fill_amount, 1.f) << "fill amounts are clamped to 0 … 1";
}

TEST_F(DrawListTest, ParticlesLiveInTheParentSpaceWithColourOverLife) {
  SceneNode& p = scene.root().add_child("p");
  p.local_position = {100, 0, 0};
  SceneNode& e = p.add_child("fx");
  e.local_position = {50, 50, 0};  // the emitter's own offset must not move live particles
  ParticleEmitter& pe = e.add_particles();
  pe.start_color = {1, 0, 0, 1};
  pe.end_color = {0, 0, 1, 0};
  pe.sorting_order = 9;
  Particle q;
  q.pos = {1, 2};
  q.age = 0.5f;
  q.life = 2;
  q.size = 6;
  // Put straight into the live list, so the position and age are exactly those set above, with no
  // simulation step in between.
  pe.particles.push_back(q);
  build_draw_list(scene, list);
  const DrawItem& it = item(e, DrawKind::Particles);
  EXPECT_EQ(it.sorting_order, 9);
  ASSERT_EQ(it.particles.size(), 1u);
  // The parent's 100 plus the particle's own 1. Adding the emitter's offset of 50 would give 151.
  EXPECT_NEAR(it.transform.apply(it.particles[0].pos).x, 101, 1e-4);
  EXPECT_FLOAT_EQ(it.particles[0].size, 6);
  // Age 0.5 of a life of 2 is a quarter of the way, so red goes from 1 towards 0 and reaches 0.75;
  // alpha does the same.
  EXPECT_NEAR(it.particles[0].color.r, 0.75f, 1e-6);
  EXPECT_NEAR(it.particles[0].color.a, 0.75f, 1e-6);
}

TEST_F(DrawListTest, ItemsOwnTheirStringsAndRebuildsReuseStorage) {
  SceneNode& a = sprite("a", 0, nullptr, "a_rather_long_picture_name_beyond_small_strings");
  Text& t = a.add_text();
  t.text = "A caption long enough to live on the heap, not inline";
  a.sprite()->shape.kind = ShapeKind::Polygon;
  a.sprite()->shape.points = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 50; ++i) sprite("s" + std::to_string(i), i % 7);
  // Built twice before the addresses are noted, so that the storage has settled and the third
  // build has no reason to grow it.
  build_draw_list(scene, list);
  build_draw_list(scene, list);
  const DrawItem* items = list.items.data();
  const size_t cap = list.items.capacity();
  const char* text_ptr = list.find(a.handle(), DrawKind::Text)->text.data();
  build_draw_list(scene, list);
  EXPECT_EQ(list.items.data(), items) << "a steady scene rebuilds without reallocating";
  EXPECT_EQ(list.items.capacity(), cap);
  // The same address means the caption was written into the buffer the item already had, which is
  // why the text has to be too long for a string's inline storage.
  EXPECT_EQ(list.find(a.handle(), DrawKind::Text)->text.data(), text_ptr);

  // The list keeps its copies when the scene changes after the build.
  a.sprite()->picture = "other";
  t.text = "changed";
  // Clearing the node's points must leave the three in the list, which shows that the build copied
  // them.
  a.sprite()->shape.points.clear();
  EXPECT_EQ(list.find(a.handle(), DrawKind::Picture)->name, "a_rather_long_picture_name_beyond_small_strings");
  EXPECT_EQ(list.find(a.handle(), DrawKind::Text)->text, "A caption long enough to live on the heap, not inline");
  EXPECT_EQ(list.find(a.handle(), DrawKind::Shape)->points.size(), 3u);
  // No item for that node and kind gives -1, not a failure.
  EXPECT_EQ(list.index_of(a.handle(), DrawKind::Fill), -1);
}

// An empty picture name alone draws nothing, as the inactive and disabled test shows; a texture id
// set on the sprite is enough to get an item.
TEST_F(DrawListTest, RunTimeTextureSpriteIsDrawnWithoutAPictureName) {
  SceneNode& shot = sprite("shot", 0, nullptr, "");
  shot.sprite()->texture = 42;
  shot.sprite()->flip_y = true;
  build_draw_list(scene, list);
  EXPECT_EQ(item(shot).texture, 42u);
  EXPECT_TRUE(item(shot).flip_y);
}

}  // namespace
}  // namespace lk
