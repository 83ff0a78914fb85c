// Picture decoding: PNG (libspng) and JPEG (libjpeg-turbo) to RGBA8, rows top to bottom.
// Input is outside data (game files, downloaded icons): the format is chosen by magic bytes, and
// the file size and the dimensions in the header are checked against ImageLimits before any pixel
// memory is reserved. A truncated, corrupt or oversized file is refused with a status and a
// message; decoding never aborts the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/renderer.h"

namespace lk {

struct ImageLimits {
  size_t max_file_bytes = 8u << 20;
  int max_width = 4096, max_height = 4096;
  // 8 Mi pixels = 32 MiB of RGBA: a 4096 x 4096 picture passes the side limits but not this one.
  uint64_t max_pixels = uint64_t(8) << 20;
};

enum class ImageFormat { Unknown, Png, Jpeg };
enum class ImageStatus {
  Ok,
  Empty,
  UnknownFormat,
  FileTooLarge,
  DimensionsTooLarge,
  Malformed,
  Truncated,
  Unsupported,
  IoError
};

struct DecodeResult {
  ImageStatus status = ImageStatus::Malformed;
  ImageFormat format = ImageFormat::Unknown;
  std::string message;  // empty when ok
  PixelImage image;
  bool ok() const { return status == ImageStatus::Ok; }
};

const char* image_status_name(ImageStatus status);
ImageFormat detect_image_format(const uint8_t* data, size_t size);

DecodeResult decode_image(const uint8_t* data, size_t size, const ImageLimits& limits = {});
inline DecodeResult decode_image(const std::vector<uint8_t>& bytes, const ImageLimits& limits = {}) {
  return decode_image(bytes.data(), bytes.size(), limits);
}
// A file larger than limits.max_file_bytes is refused without being read. A path given to
// prefetch_image_files() (with the same limits) is decoded once: the first call takes the
// prefetched result, waiting for the worker if it is still decoding that file.
DecodeResult decode_image_file(const std::string& path, const ImageLimits& limits = {});

// Starts decoding `paths` in order on a worker thread, for pictures a program is about to show
// while its main thread does other work (the desktop program: while the window and its GL
// context open). Replaces an earlier prefetch (its unclaimed results are dropped).
void prefetch_image_files(std::vector<std::string> paths, const ImageLimits& limits = {});
// Waits for the worker and frees the results nobody claimed.
void drop_prefetched_images();

// RGBA8 to PNG bytes (for screenshots and tests); empty on failure.
std::vector<uint8_t> encode_png(const PixelImage& image);

}  // namespace lk
