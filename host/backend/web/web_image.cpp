// Picture decoding for the web build (host/io/image/image_decode.h) with stb_image, for the game's
// own packaged pictures only: the files of the build's data package under kWebGameDir, shipped
// with the game and trusted. stb_image is not safe for pictures from outside (malformed input
// makes it write out of bounds), so decode_image_file refuses any path outside the packaged game
// folder and decode_image on loose bytes is refused outright; downloaded pictures decode in the
// browser (web_picture.h). The desktop's limits still hold: the size of the file and the
// dimensions in its header are checked before any pixel memory is reserved.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/backend/web/web_picture.h"
#include "host/io/image/image_decode.h"
#include "host/render/gl/gl_util.h"
#include "host/scene/scene.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if !defined(LK_WITHOUT_JPEG)  // a page whose game ships no JPEG picture is built without it
#define STBI_ONLY_JPEG
#endif
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace lk {
namespace {

DecodeResult fail(ImageStatus status, ImageFormat format, std::string message) {
  DecodeResult r;
  r.status = status;
  r.format = format;
  r.message = std::move(message);
  return r;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

}  // namespace

namespace {

// Within the packaged game folder: an absolute path under kWebGameDir with no "." or ".."
// component and no empty one, so the prefix cannot be walked out of.
bool packaged_path(const std::string& path) {
  const std::string root = std::string(kWebGameDir) + "/";
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
  size_t start = root.size();
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

DecodeResult decode_packaged(const uint8_t* data, size_t size, const ImageLimits& limits) {
  if (data == nullptr || size == 0) return fail(ImageStatus::Empty, ImageFormat::Unknown, "no bytes");
  if (size > limits.max_file_bytes || size > size_t(INT32_MAX))
    return fail(ImageStatus::FileTooLarge, ImageFormat::Unknown,
                "picture file of " + std::to_string(size) + " bytes exceeds the limit");
  const ImageFormat format = detect_image_format(data, size);
  if (format == ImageFormat::Unknown) return fail(ImageStatus::UnknownFormat, format, "neither PNG nor JPEG");
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels))
    return fail(ImageStatus::Malformed, format, std::string("header: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0) return fail(ImageStatus::Malformed, format, "empty picture");
  if (w > limits.max_width || h > limits.max_height || uint64_t(w) * uint64_t(h) > limits.max_pixels)
    return fail(ImageStatus::DimensionsTooLarge, format,
                "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels exceeds the limit");
  stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
  if (!pixels) return fail(ImageStatus::Malformed, format, std::string("data: ") + stbi_failure_reason());
  DecodeResult r;
  r.status = ImageStatus::Ok;
  r.format = format;
  r.image.width = w;
  r.image.height = h;
  r.image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  return r;
}

}  // namespace

namespace {

// Module.lkPictures: {pending: decodes under way, ready: {path: ImageBitmap}, started: {path:
// true while decoding, false once ended}, asked: {path: true once the game asked for it}}.
// Returns 1 when the picture is being decoded (now or by an earlier call), 0 when there is
// nothing to wait for. `asked` is 0 for a remembered picture decoded ahead of the game's own
// request. The page calls _lk_web_pictures_predecoded each time the last decode under way has
// ended (or after two seconds).
// The bodies are JavaScript, which clang-format would break.
// clang-format off
EM_JS(int, lk_js_predecode_picture, (const char* path_ptr, int max_w, int max_h, int asked), {
  if (typeof createImageBitmap !== 'function') return 0;
  var path = UTF8ToString(path_ptr);
  var pics = Module.lkPictures || (Module.lkPictures = {pending: 0, ready: {}, started: {}, asked: {}, timer: 0});
  if (asked) pics.asked[path] = true;
  if (path in pics.started) return pics.started[path] ? 1 : 0;
  var bytes;
  try {
    bytes = FS.readFile(path);
  } catch (e) {
    return 0;
  }
  pics.started[path] = true;
  var settle = function() {
    if (!pics.started[path]) return;
    pics.started[path] = false;
    if (--pics.pending > 0) return;
    clearTimeout(pics.timer);
    _lk_web_pictures_predecoded();
  };
  if (pics.pending++ === 0) {
    pics.timer = setTimeout(function() {
      pics.pending = 0;
      for (var p in pics.started) pics.started[p] = false;
      _lk_web_pictures_predecoded();
    }, 2000);
  }
  var options = {premultiplyAlpha: "premultiply", colorSpaceConversion: "none", imageOrientation: "none"};
  var fromBlob = function() { return createImageBitmap(new Blob([bytes]), options); };
  // Where the browser has ImageDecoder, the bytes go to its decoder at once; a Blob first takes a
  // round trip through the browser's blob store, which waits for the main thread to be idle.
  // The bitmap made from the decoded frame has the same pixels.
  var decoded;
  try {
    var decoder = new ImageDecoder({data: bytes, type: bytes[0] === 0x89 ? "image/png" : "image/jpeg",
                                    premultiplyAlpha: "premultiply", colorSpaceConversion: "none"});
    decoded = decoder.decode().then(function(result) {
      return createImageBitmap(result.image, options).finally(function() { result.image.close(); });
    }).finally(function() { decoder.close(); }).catch(fromBlob);
  } catch (e) {
    decoded = fromBlob();  // no ImageDecoder in this browser
  }
  decoded.then(function(bitmap) {
    if (bitmap.width > 0 && bitmap.height > 0 && bitmap.width <= max_w && bitmap.height <= max_h &&
        (pics.asked[path] || !pics.drawn))
      pics.ready[path] = bitmap;
    else
      bitmap.close();
    settle();
  }, settle);
  return 1;
});

// Once the first frame is drawn, remembered pictures the game did not ask for are let go.
EM_JS(void, lk_js_drop_unasked_pictures, (), {
  var pics = Module.lkPictures;
  if (!pics) return;
  pics.drawn = true;
  for (var path in pics.ready) {
    if (pics.asked[path]) continue;
    pics.ready[path].close();
    delete pics.ready[path];
  }
});

// The first frame's pictures of the last visit, one path per line, in the page's local storage
// (which may be missing or refuse: then there is nothing to remember).
EM_JS(int, lk_js_remembered_first_pictures, (char* out, int size), {
  var list;
  try {
    list = localStorage.getItem("latchkey.firstPictures");
  } catch (e) {
    return 0;
  }
  if (typeof list !== "string" || list.length === 0 || list.length >= size) return 0;
  stringToUTF8(list, out, size);
  return 1;
});

EM_JS(void, lk_js_remember_first_pictures, (const char* list), {
  try {
    localStorage.setItem("latchkey.firstPictures", UTF8ToString(list));
  } catch (e) {
  }
});

EM_JS(int, lk_js_has_predecoded, (const char* path_ptr), {
  return Module.lkPictures && Module.lkPictures.ready[UTF8ToString(path_ptr)] ? 1 : 0;
});

// WebGL takes an ImageBitmap as it is (its own premultiplication, rows top first).
EM_JS(int, lk_js_upload_predecoded, (const char* path_ptr, unsigned texture), {
  var path = UTF8ToString(path_ptr);
  var bitmap = Module.lkPictures.ready[path];
  delete Module.lkPictures.ready[path];
  if (!bitmap || !GL.textures[texture]) return 0;
  GLctx.bindTexture(GLctx.TEXTURE_2D, GL.textures[texture]);
  GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, bitmap);
  bitmap.close();
  return 1;
});
// clang-format on

// The remembered list: a few paths, each of ordinary length.
constexpr size_t kMaxRememberedPath = 256;
constexpr size_t kRememberedListBytes = 2048;
constexpr int kMaxRememberedPictures = 8;

std::function<void()>& predecode_done() {
  static std::function<void()> fn;
  return fn;
}

GLuint predecoded_texture(const std::string& path) {
  if (!lk_js_has_predecoded(path.c_str())) return 0;
  GLuint tex = gl::make_texture();
  if (lk_js_upload_predecoded(path.c_str(), tex)) return tex;
  glDeleteTextures(1, &tex);
  return 0;
}

// The list the page kept from the last visit (empty when none): the first frame rewrites it only
// when its pictures differ.
std::string& remembered_list() {
  static std::string list;
  return list;
}

// Starts the browser's decode of a packaged picture (anything else is passed over); `asked` is
// false for a hint. The renderer takes the decoded textures through gl::picture_file_texture.
// Returns 1 while the picture is decoding, 0 when there is nothing to wait for.
int start_predecode(const std::string& path, bool asked) {
  if (!packaged_path(path)) return 0;
  gl::set_picture_file_texture(&predecoded_texture);
  const ImageLimits limits;
  return lk_js_predecode_picture(path.c_str(), limits.max_width, limits.max_height, asked ? 1 : 0);
}

}  // namespace

bool predecode_shown_pictures(Scene& scene, std::function<void()> done) {
  int started = 0;
  const bool first_frame = done != nullptr;
  predecode_done() = std::move(done);
  std::string shown;
  for (const std::string& path : shown_picture_files(scene)) {
    if (!packaged_path(path)) continue;
    started += start_predecode(path, true);
    if (first_frame && path.size() <= kMaxRememberedPath && shown.size() + path.size() < kRememberedListBytes)
      shown += path + "\n";
  }
  if (first_frame && shown != remembered_list()) {
    lk_js_remember_first_pictures(shown.c_str());
    remembered_list() = std::move(shown);
  }
  if (started == 0) predecode_done() = nullptr;
  return started > 0;
}

void predecode_remembered_pictures() {
  char list[kRememberedListBytes];
  if (!lk_js_remembered_first_pictures(list, int(sizeof list))) return;
  remembered_list() = list;
  int count = 0;
  for (const char* line = list; *line != '\0' && count < kMaxRememberedPictures;) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const std::string path(line, end);
    // The list is only a hint: anything but a packaged file's path is passed over.
    if (path.size() <= kMaxRememberedPath && packaged_path(path)) {
      start_predecode(path, false);
      ++count;
    }
    line = *end != '\0' ? end + 1 : end;
  }
}

void predecode_pictures_if_shown(Scene& scene, const SceneNode& screen) {
  for (const std::string& path : picture_files_if_shown(scene, screen)) start_predecode(path, false);
}

void release_unasked_predecodes() { lk_js_drop_unasked_pictures(); }

DecodeResult decode_image(const uint8_t*, size_t, const ImageLimits&) {
  return fail(ImageStatus::Unsupported, ImageFormat::Unknown,
              "pictures that are not packaged with the game decode in the browser here");
}

DecodeResult decode_image_file(const std::string& path, const ImageLimits& limits) {
  if (!packaged_path(path))
    return fail(ImageStatus::Unsupported, ImageFormat::Unknown, path + ": not a packaged game file");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(ImageStatus::IoError, ImageFormat::Unknown, "cannot open " + path);
  std::vector<uint8_t> bytes;
  bool too_large = false;
  uint8_t buffer[16384];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    if (bytes.size() + n > limits.max_file_bytes) {
      too_large = true;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (too_large) return fail(ImageStatus::FileTooLarge, ImageFormat::Unknown, path + ": larger than the limit");
  if (read_error) return fail(ImageStatus::IoError, ImageFormat::Unknown, "cannot read " + path);
  DecodeResult r = decode_packaged(bytes.data(), bytes.size(), limits);
  if (!r.ok()) r.message = path + ": " + r.message;
  return r;
}

std::vector<uint8_t> encode_png(const PixelImage& image) {
  const size_t bytes = size_t(image.width) * size_t(image.height) * 4;
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != bytes) return {};
  std::vector<uint8_t> out;
  if (!stbi_write_png_to_func(append_bytes, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    return {};
  return out;
}

}  // namespace lk

extern "C" EMSCRIPTEN_KEEPALIVE void lk_web_pictures_predecoded() {
  auto fn = std::move(lk::predecode_done());
  lk::predecode_done() = nullptr;
  if (fn) fn();
}
