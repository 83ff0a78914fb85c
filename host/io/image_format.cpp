// Picture format names and detection shared by every decoder (desktop libspng/libjpeg-turbo, the
// web build's packaged-picture decoder).
#include <cstring>

#include "host/io/image/image_decode.h"

namespace lk {

// There is no default case, so a compiler can warn when a new status lacks a name; a value outside
// the enum gives "?". The strings are literals, so callers may keep the pointer.
const char* image_status_name(ImageStatus status) {
  switch (status) {
    case ImageStatus::Ok:
      return "ok";
    case ImageStatus::Empty:
      return "empty";
    case ImageStatus::UnknownFormat:
      return "unknown format";
    case ImageStatus::FileTooLarge:
      return "file too large";
    case ImageStatus::DimensionsTooLarge:
      return "dimensions too large";
    case ImageStatus::Malformed:
      return "malformed";
    case ImageStatus::Truncated:
      return "truncated";
    case ImageStatus::Unsupported:
      return "unsupported";
    case ImageStatus::IoError:
      return "i/o error";
  }
  return "?";
}

// Sizes are tested before bytes are read, so short input is Unknown. A PNG cut to its first 7
// bytes is therefore reported by decode_image() as an unknown format, not as truncated.
ImageFormat detect_image_format(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data == nullptr) return ImageFormat::Unknown;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

}  // namespace lk
