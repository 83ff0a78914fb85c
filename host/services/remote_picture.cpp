/*
 * Turns downloaded bytes into a named picture in a scene's resources. Both entry points check the
 * header first, then hand the bytes to the installed decoder, and add() registers the result. The
 * decoders and the releaser are shared by the whole process and replaced through the setters. When
 * both decoder forms are installed, the synchronous one is used.
 */
#include "host/services/remote_picture.h"

#include <vector>

#include "host/scene/resources.h"
#include "host/scene/scene.h"

namespace lk {

namespace {
// Built on first use, so a setter may run during another file's static initialisation. The
// reference lets the setter replace the decoder in place.
PictureDecoder& decoder() {
  static PictureDecoder d;
  return d;
}
AsyncPictureDecoder& async_decoder() {
  static AsyncPictureDecoder d;
  return d;
}
PictureReleaser& releaser() {
  static PictureReleaser r;
  return r;
}
// Returns false so that a caller can log the reason and leave in one statement; a null `why` drops
// the text.
bool refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

bool check_header(const std::string& bytes, const RemotePictureLimits& limits, int& w, int& h, std::string* why) {
  std::string problem = remote_picture_problem(bytes, limits, &w, &h);
  return problem.empty() || refuse(why, std::move(problem));
}

void add(Scene& scene, const std::string& name, int w, int h, float pixels_per_unit, uint32_t texture) {
  PictureInfo p;
  p.name = name;
  p.width = w;
  p.height = h;
  // Zero, negative and NaN densities all fail this comparison and fall back to 10.
  p.pixels_per_unit = pixels_per_unit > 0 ? pixels_per_unit : 10;
  p.pivot = {0, 0};
  p.texture = texture;
  // A banner's next clip or a refilled icon comes under the name it had: the texture it replaces
  // is drawn no more (each frame looks pictures up by name).
  if (const PictureInfo* old = scene.resources().picture(name); old && old->texture != 0 && old->texture != texture)
    if (const PictureReleaser& free_texture = releaser()) free_texture(old->texture);
  // Comes last, because the lookup above must still find the old texture under this name.
  scene.resources().add_picture(std::move(p));
}
}  // namespace

std::string remote_picture_problem(const std::string& bytes, const RemotePictureLimits& limits, int* width,
                                   int* height) {
  if (bytes.empty()) return "empty picture";
  // The limit itself passes: with the default, 2097152 bytes are accepted and one more is refused.
  // Checking before the copy below also bounds how much gets copied.
  if (bytes.size() > limits.max_bytes) return "picture of " + std::to_string(bytes.size()) + " bytes";
  const std::vector<uint8_t> head(bytes.begin(), bytes.end());
  int w = 0, h = 0;
  if (!read_image_size(head, w, h) || w <= 0 || h <= 0) return "not a PNG or JPEG picture";
  if (w > limits.max_width || h > limits.max_height)
    return "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
  // Written only after every check has passed, so a refusal leaves the caller's values alone.
  if (width) *width = w;
  if (height) *height = h;
  return {};
}

void set_picture_decoder(PictureDecoder d) { decoder() = std::move(d); }
void set_async_picture_decoder(AsyncPictureDecoder d) { async_decoder() = std::move(d); }
void set_picture_releaser(PictureReleaser r) { releaser() = std::move(r); }

bool make_remote_picture(Scene& scene, const std::string& name, const std::string& bytes, float pixels_per_unit,
                         const RemotePictureLimits& limits, std::string* why) {
  int w = 0, h = 0;
  if (!check_header(bytes, limits, w, h, why)) return false;
  uint32_t texture = 0;
  if (const PictureDecoder& d = decoder()) {
    int dw = 0, dh = 0;
    texture = d(bytes, dw, dh);
    // Nothing has been registered yet, so a picture already held under this name stays in use.
    if (texture == 0) return refuse(why, "picture does not decode");
    w = dw;
    h = dh;
  } else if (async_decoder()) {
    // Registering it undecoded would count an icon as arrived that may never show.
    return refuse(why, "pictures decode asynchronously here");
  }
  add(scene, name, w, h, pixels_per_unit, texture);
  return true;
}

void request_remote_picture(Scene& scene, const std::string& name, std::string bytes, float pixels_per_unit,
                            PictureReady ready, const RemotePictureLimits& limits) {
  const AsyncPictureDecoder& d = async_decoder();
  // Here `ready` runs before this function returns, so callers must have their own state in order
  // before asking.
  if (!d || decoder()) {
    std::string why;
    const bool ok = make_remote_picture(scene, name, bytes, pixels_per_unit, limits, &why);
    if (ready) ready(ok, why);
    return;
  }
  int w = 0, h = 0;
  std::string why;
  if (!check_header(bytes, limits, w, h, &why)) {
    if (ready) ready(false, why);
    return;
  }
  // The answer may come frames later, so the name, limits and callback are held by value; only the
  // scene is held by reference.
  d(std::move(bytes),
    [&scene, name, pixels_per_unit, limits, ready = std::move(ready)](uint32_t texture, int dw, int dh) {
      // The decoder's size is the one drawn; it must still be within what the header was held to.
      const bool ok = texture != 0 && dw > 0 && dh > 0 && dw <= limits.max_width && dh <= limits.max_height;
      if (ok) add(scene, name, dw, dh, pixels_per_unit, texture);
      if (ready) ready(ok, ok ? std::string() : std::string("picture does not decode"));
    });
}

}  // namespace lk
