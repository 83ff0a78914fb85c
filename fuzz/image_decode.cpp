// Pictures from outside (game files, downloaded icons) through the PNG/JPEG decoder.
#include "host/io/image/image_decode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Smaller than the defaults so that each run stays fast; the checks are the same code.
  lk::ImageLimits limits;
  limits.max_width = 1024;
  limits.max_height = 1024;
  limits.max_pixels = 1u << 18;
  lk::DecodeResult r = lk::decode_image(data, size, limits);
  if (r.ok() && r.image.rgba.size() != size_t(r.image.width) * size_t(r.image.height) * 4) __builtin_trap();
  if (!r.ok() && r.message.empty()) __builtin_trap();
  return 0;
}
