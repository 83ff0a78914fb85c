#include "game/extras/SimpleRectangle.h"

#include "host/log.h"

namespace lk {

void SimpleRectangle::bind(Binder<SimpleRectangle>& b) { b.field("m_Texture", &SimpleRectangle::m_Texture); }

void SimpleRectangle::on_activate() {
  const SceneNode* raw = m_Texture.get();
  const Sprite* src = raw ? raw->sprite() : nullptr;
  if (!src || src->texture == 0) {
    log_warning(node().path() + " SimpleRectangle: no captured picture to show");
    return;
  }
  // The raw image's sprite is sized in pixels (MyScreenShot); 100 pixels make one unit here.
  Sprite& sr = node().add_sprite();
  sr.texture = src->texture;
  sr.picture.clear();
  sr.size = {src->size.x / 100, src->size.y / 100};
  sr.pivot = {0.5f, 0.5f};
}

}  // namespace lk
