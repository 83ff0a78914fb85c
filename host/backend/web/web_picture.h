// Downloaded pictures decoded by the browser instead of the wasm code (stb_image is kept for the
// game's own packaged files, see web_image.cpp). decode() holds the bytes to
// remote_picture_problem (magic bytes, file size, the dimensions the header declares) before
// anything is decoded, then hands a copy to the page:
// createImageBitmap -> a 2D canvas -> getImageData, and the RGBA comes back into the wasm heap
// through lk_web_picture_decoded(request id, ...). The browser's callback only stores the pixels;
// pump() (frame loop, main thread, GL context current) uploads them as textures and runs each
// request's done callback, with (0, 0, 0) for a picture that was refused or did not decode.
//
//   WebPictures pictures(*app.renderer());
//   set_async_picture_decoder([&](std::string b, PictureDecoded d) { pictures.decode(std::move(b), std::move(d)); });
//   app.add_pump([&](float) { pictures.pump(); });
//
// One instance per program (the browser calls back through a plain function). Destroying it
// drops pending requests; pixels that arrive afterwards are freed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/render/renderer.h"
#include "host/services/remote_picture.h"

namespace lk {

// Where the build's data package puts the game (pictures, scene, sounds): files shipped with it,
// the only pictures the wasm code decodes itself.
inline constexpr const char* kWebGameDir = "/game";

class Scene;
class SceneNode;

// The packaged pictures the scene shows now (active nodes' sprites) are decoded by the browser, in
// parallel and off the main thread, before the first frame draws them: ImageDecoder (or
// createImageBitmap on a Blob), premultiplied as the renderer blends, then handed to WebGL as they
// are, with no copy through the wasm heap. Returns false when there is nothing to decode (a picture
// is decoded once); otherwise `done` runs once every decode under way has ended (after two seconds
// at the latest). The renderer takes the textures through gl::picture_file_texture; a picture the
// browser could not decode is decoded by stb_image as before, with its error. A call may come early
// with no `done` (right after the scene loads, to overlap the decodes with the start); a later call
// waits for those still under way too.
// The call with `done` (the first frame's) also remembers its pictures in the page's local storage
// for the next visit.
bool predecode_shown_pictures(Scene& scene, std::function<void()> done);

// A returning player's start: the pictures the last visit's first frame showed start decoding
// before the scene has loaded (a hint only: paths outside the packaged game are passed over, and
// pictures the game does not ask for are let go once the first frame is drawn).
void predecode_remembered_pictures();
// The pictures `screen` will show once the game opens it (a title opened by the first frame's
// updates) start decoding now, as a hint the same way: let go unless the first frame asks.
void predecode_pictures_if_shown(Scene& scene, const SceneNode& screen);
void release_unasked_predecodes();

class WebPictures {
 public:
  explicit WebPictures(Renderer& renderer, RemotePictureLimits limits = {});
  ~WebPictures();
  WebPictures(const WebPictures&) = delete;
  WebPictures& operator=(const WebPictures&) = delete;

  void decode(std::string bytes, PictureDecoded done);
  void pump();
  size_t pending() const { return requests_.size(); }

  // The browser's answer for request `id`: `rgba` (malloc'd, w * h * 4 bytes, owned from here
  // on) or null when it could not decode.
  static void deliver(int id, uint8_t* rgba, int width, int height);

 private:
  struct Request {
    PictureDecoded done;
    bool answered = false;
    PixelImage image;  // empty when refused
  };
  Renderer& renderer_;
  RemotePictureLimits limits_;
  std::map<int, Request> requests_;
  // Ids are never reused, not even by a later instance: late pixels cannot reach a new request.
  static inline int next_id_ = 1;
  static inline WebPictures* current_ = nullptr;
};

}  // namespace lk
