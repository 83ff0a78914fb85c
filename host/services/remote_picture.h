// Pictures from downloaded bytes (catalogue icons, house-ad art). The bytes are outside data:
// the size and the dimensions in the header are checked against the limits before anything is
// decoded, and a picture counts as made only once it has decoded. The host core cannot decode
// (the codecs live in a backend library), so a backend installs a decoder; without one (the
// headless host) a picture whose header reads correctly counts as decoded and has no texture.
//
// A backend installs one of two decoder forms. The desktop decodes on the spot (PictureDecoder);
// the web build hands the checked bytes to the browser and learns the result frames later
// (AsyncPictureDecoder). request_remote_picture works with either; make_remote_picture needs the
// synchronous form (or none) and refuses while only the asynchronous one is installed.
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

// The checks made before any decoder sees downloaded bytes: not empty, within max_bytes, PNG or
// JPEG magic bytes and a header whose dimensions read and lie within the limits. Returns the
// reason for a refusal, empty when the bytes pass (with the declared size in width/height).
std::string remote_picture_problem(const std::string& bytes, const RemotePictureLimits& limits, int* width = nullptr,
                                   int* height = nullptr);

// Decodes and uploads; returns a texture id (0 when decoding failed) and the pixel size.
using PictureDecoder = std::function<uint32_t(const std::string& bytes, int& width, int& height)>;
void set_picture_decoder(PictureDecoder decoder);

// Decodes and uploads later: `done` runs once, inside the frame loop of the backend that
// installed the decoder, with the texture and its pixel size, or with (0, 0, 0) when the bytes do
// not decode. A decoder destroyed with requests pending drops them without running `done`.
using PictureDecoded = std::function<void(uint32_t texture, int width, int height)>;
using AsyncPictureDecoder = std::function<void(std::string bytes, PictureDecoded done)>;
void set_async_picture_decoder(AsyncPictureDecoder decoder);

// Frees a downloaded picture's texture once another one replaces it under the same name (the
// backend's Renderer::release_texture); without one, replaced textures are kept.
using PictureReleaser = std::function<void(uint32_t texture)>;
void set_picture_releaser(PictureReleaser releaser);

// Registers the picture `name` in the scene's resources (pixel size, pivot at the lower-left
// corner, `pixels_per_unit`) and returns true; false, with the reason in `why`, when refused.
bool make_remote_picture(Scene& scene, const std::string& name, const std::string& bytes, float pixels_per_unit,
                         const RemotePictureLimits& limits = {}, std::string* why = nullptr);

// The same picture, whichever decoder form is installed. `ready(true, "")` runs after the picture
// is registered; `ready(false, reason)` when it is refused. A refusal by the header checks, the
// synchronous decoder and no decoder all run `ready` before this returns; the asynchronous
// decoder runs it from the frame loop once the browser has answered. Only then does the icon
// count as arrived. `scene` must outlive a pending request (the web program keeps its scene for
// the life of the page).
using PictureReady = std::function<void(bool ok, const std::string& why)>;
void request_remote_picture(Scene& scene, const std::string& name, std::string bytes, float pixels_per_unit,
                            PictureReady ready, const RemotePictureLimits& limits = {});

}  // namespace lk
