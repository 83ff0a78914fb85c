// Sound files through the Ogg Vorbis decoder.
#include <cstddef>
#include <cstdint>

#include "host/audio/clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lk::ClipLimits limits;
  limits.max_seconds = 30;  // keeps runs fast; the cap is enforced by the same code
  lk::ClipResult r = lk::decode_ogg(data, size, limits);
  if (r.ok() && (r.clip.frames() == 0 || double(r.clip.frames()) > 30.0 * r.clip.sample_rate + 1)) __builtin_trap();
  if (!r.ok() && r.message.empty()) __builtin_trap();
  return 0;
}
