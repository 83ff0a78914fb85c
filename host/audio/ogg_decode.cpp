// Ogg Vorbis decoding with stb_vorbis, compiled into this file alone (the web build has no
// system libvorbis, and one decoder for every build keeps the results identical).
#include <cstring>
#include <memory>

#include "host/audio/clip.h"

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <stb/stb_vorbis.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lk {
namespace {

// stb_vorbis allocates its setup tables from this arena and fails cleanly when it runs out,
// so a hostile header cannot make it reserve large amounts of memory. Ordinary mono and stereo
// files need well under half of it.
constexpr int kDecoderArenaBytes = 1 << 20;

ClipResult fail(ClipStatus status, std::string message) {
  ClipResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

}  // namespace

ClipResult decode_ogg(const uint8_t* data, size_t size, const ClipLimits& limits) {
  if (data == nullptr || size == 0) return fail(ClipStatus::Empty, "no bytes");
  if (size > limits.max_file_bytes) return fail(ClipStatus::TooLarge, "Ogg file larger than the limit");
  if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return fail(ClipStatus::UnknownFormat, "not an Ogg file");
  if (size > size_t(0x7fffffff)) return fail(ClipStatus::TooLarge, "Ogg file larger than the limit");

  std::unique_ptr<char[]> arena(new char[kDecoderArenaBytes]);
  stb_vorbis_alloc alloc{arena.get(), kDecoderArenaBytes};
  int error = 0;
  std::unique_ptr<stb_vorbis, VorbisCloser> v(stb_vorbis_open_memory(data, int(size), &error, &alloc));
  if (!v) {
    if (error == VORBIS_outofmem) return fail(ClipStatus::TooLarge, "Ogg Vorbis setup needs too much memory");
    return fail(ClipStatus::Malformed, "not a readable Ogg Vorbis stream (error " + std::to_string(error) + ")");
  }
  stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.channels != 1 && info.channels != 2)
    return fail(ClipStatus::Unsupported, "Ogg Vorbis with " + std::to_string(info.channels) + " channels (1 or 2 supported)");
  if (int64_t(info.sample_rate) < limits.min_sample_rate || int64_t(info.sample_rate) > limits.max_sample_rate)
    return fail(ClipStatus::Unsupported, "Ogg Vorbis sample rate " + std::to_string(info.sample_rate) + " out of range");

  const int channels = info.channels;
  const double max_frames_d = limits.max_seconds * double(info.sample_rate);
  const size_t max_frames = max_frames_d < 1 ? 0 : size_t(max_frames_d);
  // The declared length comes from the last page's granule position: a hint for reserving
  // memory and an early refusal, never trusted beyond the cap.
  unsigned declared = stb_vorbis_stream_length_in_samples(v.get());
  if (declared > max_frames) return fail(ClipStatus::TooLarge, "Ogg Vorbis longer than the limit");

  ClipResult r;
  r.clip.channels = channels;
  r.clip.sample_rate = int(info.sample_rate);
  r.clip.samples.reserve(size_t(declared) * size_t(channels));
  short buffer[4096];
  for (;;) {
    int frames = stb_vorbis_get_samples_short_interleaved(v.get(), channels, buffer, int(sizeof buffer / sizeof buffer[0]));
    if (frames <= 0) break;
    if (r.clip.frames() + size_t(frames) > max_frames) return fail(ClipStatus::TooLarge, "Ogg Vorbis longer than the limit");
    r.clip.samples.insert(r.clip.samples.end(), buffer, buffer + size_t(frames) * size_t(channels));
  }
  if (r.clip.samples.empty()) return fail(ClipStatus::Malformed, "Ogg Vorbis stream without audio");
  r.status = ClipStatus::Ok;
  return r;
}

}  // namespace lk
