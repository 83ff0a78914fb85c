#include "host/services/remote_picture.h"

#include <vector>

#include "host/scene/resources.h"
#include "host/scene/scene.h"

namespace lk {

namespace {
PictureDecoder& decoder() {
  static PictureDecoder d;
  return d;
}
bool refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}
}  // namespace

void set_picture_decoder(PictureDecoder d) { decoder() = std::move(d); }

bool make_remote_picture(Scene& scene, const std::string& name, const std::string& bytes, float pixels_per_unit,
                         const RemotePictureLimits& limits, std::string* why) {
  if (bytes.empty()) return refuse(why, "empty picture");
  if (bytes.size() > limits.max_bytes) return refuse(why, "picture of " + std::to_string(bytes.size()) + " bytes");
  int w = 0, h = 0;
  const std::vector<uint8_t> head(bytes.begin(), bytes.end());
  if (!read_image_size(head, w, h) || w <= 0 || h <= 0) return refuse(why, "not a PNG or JPEG picture");
  if (w > limits.max_width || h > limits.max_height)
    return refuse(why, "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
  uint32_t texture = 0;
  if (const PictureDecoder& d = decoder()) {
    int dw = 0, dh = 0;
    texture = d(bytes, dw, dh);
    if (texture == 0) return refuse(why, "picture does not decode");
    w = dw;
    h = dh;
  }
  PictureInfo p;
  p.name = name;
  p.width = w;
  p.height = h;
  p.pixels_per_unit = pixels_per_unit > 0 ? pixels_per_unit : 10;
  p.pivot = {0, 0};
  p.texture = texture;
  scene.resources().add_picture(std::move(p));
  return true;
}

}  // namespace lk
