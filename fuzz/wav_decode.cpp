// Sound files through the WAV parser.
#include <cstddef>
#include <cstdint>

#include "host/audio/clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lk::ClipResult r = lk::decode_wav(data, size);
  if (r.ok()) {
    if (r.clip.channels != 1 && r.clip.channels != 2) __builtin_trap();
    if (r.clip.samples.size() % size_t(r.clip.channels) != 0) __builtin_trap();
    // A decoded clip never holds more samples than the file had bytes for.
    if (r.clip.samples.size() > size) __builtin_trap();
  } else if (r.message.empty()) {
    __builtin_trap();
  }
  return 0;
}
