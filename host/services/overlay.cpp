/*
 * Builds screens on top of the game out of ordinary nodes with sprites, text and colliders.
 * make_layer lays down the backdrop, and panels, labels and buttons are hung beneath it at sorting
 * orders the caller picks. Driver and Button are the way back: they turn frame and pointer events
 * into callbacks for the code that built the nodes.
 */
#include "host/services/overlay.h"

#include "host/scene/scene.h"

namespace lk::overlay {

void Driver::on_frame() {
  if (tick) tick(scene().clock().unscaled_delta);
}

void Button::on_release(const PointerEvent&) {
  // Copied first: the handler usually removes the layer this button belongs to.
  if (auto fn = on_tap) fn();
}

SceneNode& make_layer(Scene& s, const std::string& name, int order, Color dim) {
  SceneNode& layer = s.root().add_child(name);
  Sprite& sp = layer.add_sprite();
  sp.shape.kind = ShapeKind::Rect;
  sp.color = dim;
  // Larger than any screen shape the canvas scaler can produce.
  sp.size = {8000, 8000};
  sp.sorting_order = order;
  BoxCollider& c = layer.add_collider();
  c.size = {8000, 8000};
  c.blocker = true;
  return layer;
}

// Adds no collider, so a bare panel catches no presses of its own; add_button supplies one of the
// same size.
SceneNode& add_panel(SceneNode& parent, const std::string& name, Vec2 pos, Vec2 size, Color c, int order) {
  SceneNode& n = parent.add_child(name);
  n.local_position = {pos.x, pos.y, 0};
  Sprite& sp = n.add_sprite();
  sp.shape.kind = ShapeKind::Rect;
  sp.shape.corner_radius = 8;
  sp.color = c;
  sp.size = size;
  sp.sorting_order = order;
  return n;
}

SceneNode& add_label(SceneNode& parent, const std::string& name, const std::string& text, Vec2 pos, float size,
                     int order, Color c) {
  SceneNode& n = parent.add_child(name);
  n.local_position = {pos.x, pos.y, 0};
  Text& t = n.add_text();
  t.text = text;
  t.font_size = size;
  t.color = c;
  t.sorting_order = order;
  return n;
}

SceneNode& add_button(SceneNode& parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                      int order, std::function<void()> on_tap) {
  SceneNode& b = add_panel(parent, name, pos, size, {0.22f, 0.45f, 0.85f, 1}, order);
  b.add_collider().size = size;
  b.label = label;  // what keyboard focus and screen readers call it
  // The caption takes the next order up, so code stacking siblings must leave that one free. Its
  // font is half the button's height: a 64-high button gets size 32.
  add_label(b, "label", label, {0, 0}, size.y * 0.5f, order + 1);
  b.add<Button>().on_tap = std::move(on_tap);
  return b;
}

void remove(Scene& s, const NodeRef& n) {
  // An empty reference is accepted, so callers need not check whether the layer was ever opened.
  if (!n) return;
  n->set_active(false);
  s.destroy(*n);
}

}  // namespace lk::overlay
