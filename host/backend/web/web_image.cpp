// Picture decoding for the web build (host/io/image/image_decode.h) with stb_image, for the game's
// own packaged pictures only: the files of the build's data package under kWebGameDir, shipped
// with the game and trusted. stb_image is not safe for pictures from outside (malformed input
// makes it write out of bounds), so decode_image_file refuses any path outside the packaged game
// folder and decode_image on loose bytes is refused outright; downloaded pictures decode in the
// browser (web_picture.h). The desktop's limits still hold: the size of the file and the
// dimensions in its header are checked before any pixel memory is reserved.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/backend/web/web_picture.h"
#include "host/io/image/image_decode.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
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
