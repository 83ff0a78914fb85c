// The draw list: what one frame shows, in drawing order, built from the scene on the CPU and
// independent of any graphics API. The GL renderer draws it; the headless host keeps it so tests
// can ask what is visible, in which order, at which alpha.
//
// Rules of the build:
// - only nodes active in the hierarchy contribute; disabled sprites, texts and masks do not;
// - a sprite contributes a Picture item (picture name or run-time texture) and/or a Shape item
//   (its vector shape, drawn over the picture); a sprite on a node with a FillImage contributes a
//   Fill item instead of the Picture item;
// - an emitter with live particles contributes one Particles item (particles in its parent space);
// - colour is the component's own colour; the alpha of parents is not inherited (each sprite's
//   alpha is what the scene set on it, as the game's fades expect);
// - items are sorted by sorting order ascending; ties keep tree order (depth first, a node's own
//   items in the order sprite picture, sprite shape, text, particles);
// - a sprite mask clips the items in the subtree of the mask node's parent whose sorting order
//   lies in (back_order, front_order]; an item inside several such masks is drawn inside their
//   union. Masks do not draw themselves.
//
// Strings and point lists are copied into pools owned by the list; the views in an item stay
// valid until the next build. The build reuses its vectors, so a steady scene does not allocate.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/math.h"
#include "host/scene/components.h"
#include "host/scene/handle.h"

namespace lk {

class Scene;

enum class DrawKind : uint8_t { Picture, Shape, Text, Fill, Particles };

struct DrawParticle {
  Vec2 pos;        // in the item's space (the emitter's parent space)
  float size = 0;  // diameter in that space
  float rotation = 0;
  Color color;
};

struct DrawItem {
  Handle node;
  DrawKind kind = DrawKind::Picture;
  Affine2 transform;  // local (item) space to world (canvas units)
  Rect rect;          // local rectangle: sprite rect, text box, fill rect
  Color color;
  std::string_view name;  // picture name (Picture, Fill, Particles) or font name (Text)
  uint32_t texture = 0;   // run-time texture (Sprite::texture); 0 = resolve `name`
  int sorting_order = 0;
  uint32_t tree_order = 0;  // the node's depth-first index
  uint32_t mask = 0;        // mask set id (DrawList::mask_set); 0 = not clipped
  bool flip_x = false, flip_y = false;

  // Shape
  ShapeKind shape = ShapeKind::None;
  float corner_radius = 0, line_width = 0;
  Color color2;  // gradient bottom colour
  std::span<const Vec2> points;

  // Text
  std::string_view text;
  float font_size = 0;       // scaled by the player's text scale
  float base_font_size = 0;  // as the scene gives it: a scaled text that overflows its box shrinks toward it
  TextAlign align = TextAlign::Center;

  // Fill
  float fill_amount = 1;
  FillMethod fill_method = FillMethod::Horizontal;
  bool fill_clockwise = true;
  int fill_origin = 0;

  // Particles
  std::span<const DrawParticle> particles;
};

struct DrawMask {
  Handle node;
  Affine2 transform;  // mask node space to world
  Rect rect;          // the mask rectangle in mask node space
  int back_order = -1, front_order = 0;
  std::string_view picture;  // the node's own sprite picture shapes the mask (alpha), if any
  uint32_t texture = 0;
};

struct DrawList {
  std::vector<DrawItem> items;  // drawing order
  std::vector<DrawMask> masks;

  // Members (indices into `masks`) of mask set `id` (1-based; 0 yields an empty span).
  std::span<const uint32_t> mask_set(uint32_t id) const;
  size_t mask_set_count() const { return mask_sets_.size(); }

  // Queries for tests and tools.
  const DrawItem* find(Handle node, DrawKind kind) const;
  // Position of the node's first item of `kind` in drawing order, or -1.
  int index_of(Handle node, DrawKind kind) const;

  void clear();

 private:
  friend void build_draw_list(Scene& scene, DrawList& out);
  friend struct DrawListBuilder;
  struct MaskSet {
    uint32_t offset = 0, count = 0;
  };
  std::vector<MaskSet> mask_sets_;
  std::vector<uint32_t> mask_members_;
  std::string chars_;
  std::vector<Vec2> points_;
  std::vector<DrawParticle> particles_;
  struct PoolRefs {
    uint32_t name_off = 0, name_len = 0, text_off = 0, text_len = 0;
    uint32_t points_off = 0, points_len = 0, particles_off = 0, particles_len = 0;
  };
  std::vector<DrawItem> unsorted_;
  std::vector<PoolRefs> refs_;
  std::vector<uint64_t> keys_;
  // Build scratch, kept for reuse.
  struct ScopedMask {
    uint32_t index;
    int back, front;
  };
  struct MaskPictureRef {
    uint32_t mask, off, len;
  };
  std::vector<ScopedMask> scope_;
  std::vector<uint32_t> matching_;
  std::vector<MaskPictureRef> mask_pictures_;
};

// Rebuilds `out` from the scene's active tree (renumbers the tree first).
void build_draw_list(Scene& scene, DrawList& out);

}  // namespace lk
