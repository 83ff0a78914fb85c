#include "host/backend/web/web_picture.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "host/log.h"

namespace lk {
namespace {

// The bytes are copied out of the heap at once, so the caller's buffer may go right after. Every
// path ends in exactly one _lk_web_picture_decoded call (a thrown delivery ends in a second one,
// which the wasm side ignores: the id is gone).
// JavaScript: clang-format would split "===".
// clang-format off
EM_JS(void, lk_js_decode_picture, (int id, const uint8_t* data, int size, int max_w, int max_h), {
  var bytes = HEAPU8.slice(data, data + size);
  var fail = function(why) {
    console.warn('latchkey: a downloaded picture does not decode (' + why + ')');
    _lk_web_picture_decoded(id, 0, 0, 0);
  };
  if (typeof createImageBitmap !== 'function') {
    setTimeout(function() { fail('no createImageBitmap'); }, 0);
    return;
  }
  createImageBitmap(new Blob([bytes]), {premultiplyAlpha: 'none', colorSpaceConversion: 'none',
                                        imageOrientation: 'none'}).then(function(bitmap) {
    var w = bitmap.width, h = bitmap.height;
    if (!(w > 0 && h > 0 && w <= max_w && h <= max_h)) {
      bitmap.close();
      return fail(w + ' x ' + h + ' pixels');
    }
    var canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(w, h) : document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    var ctx = canvas.getContext('2d');
    if (!ctx) {
      bitmap.close();
      return fail('no 2D canvas');
    }
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    var pixels = ctx.getImageData(0, 0, w, h).data;
    var ptr = _malloc(pixels.length);
    if (!ptr) return fail('out of memory');
    HEAPU8.set(pixels, ptr);
    _lk_web_picture_decoded(id, ptr, w, h);
  }).catch(function(e) { fail(String(e)); });
});
// clang-format on

}  // namespace

WebPictures::WebPictures(Renderer& renderer, RemotePictureLimits limits) : renderer_(renderer), limits_(limits) {
  current_ = this;
}

WebPictures::~WebPictures() {
  if (current_ == this) current_ = nullptr;
}

void WebPictures::decode(std::string bytes, PictureDecoded done) {
  const int id = next_id_++;
  Request& r = requests_[id];
  r.done = std::move(done);
  // Answered on the next pump like a browser answer, so callers see one order either way.
  if (std::string problem = remote_picture_problem(bytes, limits_); !problem.empty()) {
    log_info("downloaded picture refused: " + problem);
    r.answered = true;
    return;
  }
  lk_js_decode_picture(id, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), limits_.max_width,
                       limits_.max_height);
}

void WebPictures::deliver(int id, uint8_t* rgba, int width, int height) {
  WebPictures* self = current_;
  Request* r = nullptr;
  if (self)
    if (auto it = self->requests_.find(id); it != self->requests_.end() && !it->second.answered) r = &it->second;
  if (r) {
    r->answered = true;
    const RemotePictureLimits& lim = self->limits_;
    if (rgba && width > 0 && height > 0 && width <= lim.max_width && height <= lim.max_height) {
      r->image.width = width;
      r->image.height = height;
      r->image.rgba.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    }
  }
  std::free(rgba);
}

void WebPictures::pump() {
  std::vector<int> ready;
  for (const auto& [id, r] : requests_)
    if (r.answered) ready.push_back(id);
  for (int id : ready) {
    auto it = requests_.find(id);
    if (it == requests_.end()) continue;
    Request r = std::move(it->second);
    requests_.erase(it);
    const uint32_t texture = r.image.rgba.empty() ? 0 : renderer_.upload_texture(r.image);
    // A done callback may start the next decode; the map is not walked any more here.
    if (r.done) texture ? r.done(texture, r.image.width, r.image.height) : r.done(0, 0, 0);
  }
}

}  // namespace lk

extern "C" EMSCRIPTEN_KEEPALIVE void lk_web_picture_decoded(int id, uint8_t* rgba, int width, int height) {
  lk::WebPictures::deliver(id, rgba, width, height);
}
