// Pictures from downloaded bytes (catalogue icons, house-ad art). The bytes are outside data:
// the size and the dimensions in the header are checked against the limits before anything is
// decoded, and a picture counts as made only once it has decoded. The host core cannot decode
// (the codecs live in a backend library), so a backend installs a decoder; without one (the
// headless host) a picture whose header reads correctly counts as decoded and has no texture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lk {

class Scene;

struct RemotePictureLimits {
  size_t max_bytes = 2u << 20;
  int max_width = 1024, max_height = 1024;
};

// Decodes and uploads; returns a texture id (0 when decoding failed) and the pixel size.
using PictureDecoder = std::function<uint32_t(const std::string& bytes, int& width, int& height)>;
void set_picture_decoder(PictureDecoder decoder);

// Registers the picture `name` in the scene's resources (pixel size, pivot at the lower-left
// corner, `pixels_per_unit`) and returns true; false, with the reason in `why`, when refused.
bool make_remote_picture(Scene& scene, const std::string& name, const std::string& bytes, float pixels_per_unit,
                         const RemotePictureLimits& limits = {}, std::string* why = nullptr);

}  // namespace lk
