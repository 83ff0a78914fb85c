// JPEG decoding behind decode_image (host/io/image/image_decode.h); kept apart because libjpeg
// reports errors by longjmp, which must not cross frames that own C++ objects.
#pragma once

#include <string>

#include "host/io/image/image_decode.h"

namespace lk {

// Fills `out` (RGBA8) on success; on failure sets `message` and leaves `out` unspecified.
ImageStatus decode_jpeg(const uint8_t* data, size_t size, const ImageLimits& limits, PixelImage& out,
                        std::string& message);

}  // namespace lk
