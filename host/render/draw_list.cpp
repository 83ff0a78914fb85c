/*
 * Turns the scene's active node tree into draw items in drawing order, with the masks that clip
 * them. A build clears the list, renumbers the tree and walks it depth first, appending items to
 * unsorted_ while their strings, points and particles go into shared pools. During the walk scope_
 * works as a stack of the masks in force, from which mask_for derives the set id of an item. After
 * the walk the pool offsets become views, and the items are copied into `items` through sorted
 * integer keys.
 */
#include "host/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "host/scene/node.h"
#include "host/scene/scene.h"

namespace lk {

namespace {

Color lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

std::span<const uint32_t> DrawList::mask_set(uint32_t id) const {
  // Ids are 1-based so that 0 can mean unclipped: id 1 reads mask_sets_[0]. The span points into
  // mask_members_ and is invalid after the next build or clear.
  if (id == 0 || id > mask_sets_.size()) return {};
  const MaskSet& s = mask_sets_[id - 1];
  return {mask_members_.data() + s.offset, s.count};
}

const DrawItem* DrawList::find(Handle node, DrawKind kind) const {
  for (const DrawItem& it : items)
    if (it.node == node && it.kind == kind) return &it;
  return nullptr;
}

int DrawList::index_of(Handle node, DrawKind kind) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].node == node && items[i].kind == kind) return int(i);
  return -1;
}

void DrawList::clear() {
  items.clear();
  masks.clear();
  mask_sets_.clear();
  mask_members_.clear();
  chars_.clear();
  points_.clear();
  particles_.clear();
  unsorted_.clear();
  refs_.clear();
  keys_.clear();
  scope_.clear();
  matching_.clear();
  mask_pictures_.clear();
}

// The depth-first walk. Masks come into scope when the walk enters their parent, because they
// clip their earlier siblings too.
struct DrawListBuilder {
  DrawList& out;
  float text_scale = 1;
  bool safe_colours = false;

  // Returns an offset rather than a pointer, because a later append may reallocate chars_ and move
  // the text.
  uint32_t add_chars(std::string_view s) {
    const uint32_t off = uint32_t(out.chars_.size());
    out.chars_.append(s.data(), s.size());
    return off;
  }

  // The mask set for an item at `order`; consecutive items in the same masks share one set.
  uint32_t mask_for(int order) {
    if (out.scope_.empty()) return 0;
    out.matching_.clear();
    // The range excludes `back` and includes `front`: with back -1 and front 0, an item of order 0
    // is clipped and one of order -1 is not.
    for (const DrawList::ScopedMask& m : out.scope_)
      if (order > m.back && order <= m.front) out.matching_.push_back(m.index);
    if (out.matching_.empty()) return 0;
    if (!out.mask_sets_.empty()) {
      // Only the newest set is compared, which keeps the check cheap. Items whose masks alternate
      // A, B, A therefore get three sets, the first and third with equal members.
      const DrawList::MaskSet& last = out.mask_sets_.back();
      if (last.count == out.matching_.size() &&
          std::equal(out.matching_.begin(), out.matching_.end(), out.mask_members_.begin() + last.offset))
        return uint32_t(out.mask_sets_.size());
    }
    out.mask_sets_.push_back({uint32_t(out.mask_members_.size()), uint32_t(out.matching_.size())});
    out.mask_members_.insert(out.mask_members_.end(), out.matching_.begin(), out.matching_.end());
    return uint32_t(out.mask_sets_.size());
  }

  // Appends to unsorted_ and refs_ together, since the build later pairs them by index. The
  // returned reference holds only until the next add_item, which may reallocate the vector;
  // callers also fill refs_.back() before then.
  DrawItem& add_item(const SceneNode& n, DrawKind kind, const Affine2& world, int order) {
    DrawItem& it = out.unsorted_.emplace_back();
    out.refs_.emplace_back();
    it.node = n.handle();
    it.kind = kind;
    it.transform = world;
    it.sorting_order = order;
    it.tree_order = n.tree_order();
    it.mask = mask_for(order);
    return it;
  }

  void set_name(std::string_view s) {
    DrawList::PoolRefs& r = out.refs_.back();
    r.name_off = add_chars(s);
    r.name_len = uint32_t(s.size());
  }

  void add_sprite(const SceneNode& n, const Sprite& s, const Affine2& world) {
    // A run-time texture counts as an image even when the picture name is empty; a sprite with
    // neither can still contribute its shape below.
    const bool has_image = !s.picture.empty() || s.texture != 0;
    if (has_image) {
      const FillImage* fill = n.fill();
      DrawItem& it = add_item(n, fill ? DrawKind::Fill : DrawKind::Picture, world, s.sorting_order);
      it.rect = s.local_rect();
      it.color = s.color;
      it.texture = s.texture;
      it.flip_x = s.flip_x;
      it.flip_y = s.flip_y;
      if (fill) {
        it.fill_amount = std::clamp(fill->fill_amount, 0.f, 1.f);
        it.fill_method = fill->method;
        it.fill_clockwise = fill->clockwise;
        it.fill_origin = fill->origin;
      }
      set_name(s.picture);
    }
    if (s.shape.kind != ShapeKind::None) {
      DrawItem& it = add_item(n, DrawKind::Shape, world, s.sorting_order);
      it.rect = s.local_rect();
      it.color = s.color;
      if (safe_colours && (n.tag == "Glow" || n.name() == "glow")) {
        // A glow that tells by brightness and shape, not hue: a bright opaque ring.
        it.color = {1, 1, 1, 0.95f};
        // The ring is at least 8% of the shorter side: a 100 by 50 glow with line width 2 gets
        // max(2, 4) = 4. The absolute values keep a negative size from defeating that minimum.
        it.line_width = std::max(s.shape.line_width, 0.08f * std::min(std::fabs(s.size.x), std::fabs(s.size.y)));
        it.shape = s.shape.kind;
        it.corner_radius = s.shape.corner_radius;
        it.color2 = s.shape.color2;
        DrawList::PoolRefs& r = out.refs_.back();
        r.points_off = uint32_t(out.points_.size());
        r.points_len = uint32_t(s.shape.points.size());
        out.points_.insert(out.points_.end(), s.shape.points.begin(), s.shape.points.end());
        return;
      }
      it.shape = s.shape.kind;
      it.corner_radius = s.shape.corner_radius;
      it.line_width = s.shape.line_width;
      it.color2 = s.shape.color2;
      DrawList::PoolRefs& r = out.refs_.back();
      r.points_off = uint32_t(out.points_.size());
      r.points_len = uint32_t(s.shape.points.size());
      out.points_.insert(out.points_.end(), s.shape.points.begin(), s.shape.points.end());
    }
  }

  void add_text(const SceneNode& n, const Text& t, const Affine2& world) {
    if (t.text.empty()) return;
    DrawItem& it = add_item(n, DrawKind::Text, world, t.sorting_order);
    it.rect = {-t.box.x * 0.5f, -t.box.y * 0.5f, t.box.x, t.box.y};
    it.color = t.color;
    it.font_size = t.font_size * text_scale;
    it.base_font_size = t.font_size;
    it.align = t.align;
    set_name(t.font);
    DrawList::PoolRefs& r = out.refs_.back();
    r.text_off = add_chars(t.text);
    r.text_len = uint32_t(t.text.size());
  }

  void add_particles(const SceneNode& n, const ParticleEmitter& e, const Affine2& parent_world) {
    if (e.particles.empty()) return;
    DrawItem& it = add_item(n, DrawKind::Particles, parent_world, e.sorting_order);
    it.color = {1, 1, 1, 1};
    set_name(e.picture);
    DrawList::PoolRefs& r = out.refs_.back();
    r.particles_off = uint32_t(out.particles_.size());
    r.particles_len = uint32_t(e.particles.size());
    for (const Particle& p : e.particles) {
      // Fraction of life used, which blends start colour into end colour: age 1 of life 4 gives
      // 0.25, so alpha fading from 1 to 0 stands at 0.75. A life of zero or less skips the
      // division and takes the end colour.
      const float t = p.life > 0 ? std::clamp(p.age / p.life, 0.f, 1.f) : 1.f;
      out.particles_.push_back({p.pos, p.size, p.rotation, lerp(e.start_color, e.end_color, t)});
    }
  }

  void walk(const SceneNode& n, const Affine2& parent_world) {
    const Affine2 world = parent_world * n.local_transform();
    if (const Sprite* s = n.sprite(); s && s->enabled) add_sprite(n, *s, world);
    if (const Text* t = n.text(); t && t->enabled) add_text(n, *t, world);
    // Particle positions are already in the parent's space, so the emitter's own local transform
    // must not be applied to them again.
    if (const ParticleEmitter* e = n.particles()) add_particles(n, *e, parent_world);

    // The node's own items were added above, before its children's masks enter scope, so a child's
    // mask clips that child and its siblings' subtrees but not this node's items.
    const size_t scope_mark = out.scope_.size();
    for (const auto& c : n.children()) {
      const SpriteMask* m = c->mask();
      if (!m || !m->enabled || !c->active_self()) continue;
      DrawMask& dm = out.masks.emplace_back();
      dm.node = c->handle();
      dm.transform = world * c->local_transform();
      // Places the rectangle so that the pivot lands on the node's origin: pivot (0.5, 0.5) and
      // size 100 by 40 give a corner at (-50, -20).
      dm.rect = {-m->pivot.x * m->size.x, -m->pivot.y * m->size.y, m->size.x, m->size.y};
      dm.back_order = m->back_order;
      dm.front_order = m->front_order;
      if (const Sprite* ms = c->sprite(); ms && (!ms->picture.empty() || ms->texture)) {
        dm.texture = ms->texture;
        const uint32_t off = add_chars(ms->picture);
        // Records the mask by index and the name by offset, because both masks and chars_ may
        // still reallocate during the walk.
        out.mask_pictures_.push_back({uint32_t(out.masks.size() - 1), off, uint32_t(ms->picture.size())});
      }
      out.scope_.push_back({uint32_t(out.masks.size() - 1), m->back_order, m->front_order});
    }
    for (const auto& c : n.children())
      if (c->active_self()) walk(*c, world);
    // Drops the masks this node brought in, so they do not clip its siblings. Deeper calls have
    // already restored their own marks.
    out.scope_.resize(scope_mark);
  }
};

void build_draw_list(Scene& scene, DrawList& out) {
  out.clear();
  // Must precede the walk, because add_item copies each node's tree_order into its item.
  scene.number_tree();
  DrawListBuilder b{out, scene.text_scale(), scene.safe_colours()};
  SceneNode& root = scene.root();
  if (root.active_self()) b.walk(root, Affine2{});

  // Pools are complete: resolve the offsets into views.
  for (size_t i = 0; i < out.unsorted_.size(); ++i) {
    DrawItem& it = out.unsorted_[i];
    const DrawList::PoolRefs& r = out.refs_[i];
    it.name = std::string_view(out.chars_.data() + r.name_off, r.name_len);
    it.text = std::string_view(out.chars_.data() + r.text_off, r.text_len);
    it.points = std::span<const Vec2>(out.points_.data() + r.points_off, r.points_len);
    it.particles = std::span<const DrawParticle>(out.particles_.data() + r.particles_off, r.particles_len);
  }
  for (const auto& mp : out.mask_pictures_)
    out.masks[mp.mask].picture = std::string_view(out.chars_.data() + mp.off, mp.len);

  // Stable order without std::stable_sort's temporary buffer: the key carries the walk index.
  out.keys_.reserve(out.unsorted_.size());
  for (size_t i = 0; i < out.unsorted_.size(); ++i) {
    // Flipping the top bit makes signed orders compare correctly as unsigned: -1 becomes
    // 0x7fffffff, 0 becomes 0x80000000 and 1 becomes 0x80000001.
    const uint32_t order = uint32_t(out.unsorted_[i].sorting_order) ^ 0x80000000u;
    // The walk index in the low half makes every key unique, so equal orders stay in walk order
    // even though std::sort is not stable.
    out.keys_.push_back((uint64_t(order) << 32) | uint64_t(i));
  }
  std::sort(out.keys_.begin(), out.keys_.end());
  out.items.reserve(out.unsorted_.size());
  // The low 32 bits recover the item's index. Copying is enough, since an item's views point into
  // the pools and not into unsorted_.
  for (uint64_t k : out.keys_) out.items.push_back(out.unsorted_[size_t(k & 0xffffffffu)]);
}

}  // namespace lk
