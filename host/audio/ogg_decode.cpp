// Ogg Vorbis decoding with stb_vorbis, compiled into this file alone (the web build has no
// system libvorbis, and one decoder for every build keeps the results identical). A web page
// whose game has no .ogg sound is built without it (LK_WITHOUT_OGG: a smaller download).
#if defined(LK_WITHOUT_OGG)
#include "host/audio/clip.h"

namespace lk {
ClipResult decode_ogg(const uint8_t*, size_t, const ClipLimits&) {
  ClipResult r;
  r.status = ClipStatus::Unsupported;
  r.message = "this build has no Ogg Vorbis decoder (its game ships no .ogg sound)";
  return r;
}
}  // namespace lk
#else
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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
// stb_vorbis turns floor() results into int, and a file's codebook sizes can make them infinite
// or not a number (undefined behaviour): clamped to the int range, the decoder's own range check
// then refuses the file.
#include <math.h>
static double lk_vorbis_int_floor(double x) {
  if (!(x > -2147483648.0)) return -2147483648.0;
  if (x > 2147483647.0) return 2147483647.0;
  return floor(x);
}
#define floor(x) lk_vorbis_int_floor(x)
#include <stb/stb_vorbis.h>
#undef floor
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lk {
namespace {

// stb_vorbis allocates its setup tables (and the comments) from an arena and fails cleanly when
// it runs out, so a hostile header cannot make it reserve large amounts of memory. Ordinary mono
// and stereo files need well under the base amount; comments need at most twice the file.
constexpr size_t kDecoderArenaBytes = 1u << 20;

uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The comment header is read by stb_vorbis without checking its lengths against the packet
// (a length of 0xFFFFFFFF makes it write far outside its buffer), so the packet is checked here
// first. It is the second packet of the stream and starts on the second page, right after the
// fixed 58-byte first page; it may continue over further pages.
bool comment_header_is_sound(const uint8_t* data, size_t size) {
  std::vector<uint8_t> packet;
  size_t page = 58;
  for (bool first = true, done = false; !done; first = false) {
    if (page + 27 > size || std::memcmp(data + page, "OggS", 4) != 0 || data[page + 4] != 0) return false;
    const bool continued = (data[page + 5] & 1) != 0;
    if (continued == first) return false;  // starts on a fresh page, goes on in continuations
    const size_t segments = data[page + 26];
    const size_t table = page + 27;
    if (table + segments > size) return false;
    size_t body = table + segments;
    for (size_t i = 0; i < segments && !done; ++i) {
      const size_t len = data[table + i];
      if (body + len > size) return false;
      packet.insert(packet.end(), data + body, data + body + len);
      body += len;
      done = len < 255;  // a lacing value under 255 ends the packet
    }
    if (segments == 0) return false;
    page = body;
  }
  const size_t n = packet.size();
  const uint8_t* p = packet.data();
  if (n < 7 + 4 || p[0] != 3 || std::memcmp(p + 1, "vorbis", 6) != 0) return false;
  size_t at = 7;
  const uint32_t vendor = read_u32(p + at);
  at += 4;
  if (vendor > n - at) return false;
  at += vendor;
  if (n - at < 4) return false;
  const uint32_t count = read_u32(p + at);
  at += 4;
  if (count > (n - at) / 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (n - at < 4) return false;
    const uint32_t len = read_u32(p + at);
    at += 4;
    if (len > n - at) return false;
    at += len;
  }
  return at < n && (p[at] & 1) != 0;  // framing bit
}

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
  if (size > (size_t(1) << 28)) return fail(ClipStatus::TooLarge, "Ogg file larger than the limit");

  if (size < 58 || !comment_header_is_sound(data, size))
    return fail(ClipStatus::Malformed, "Ogg Vorbis headers are damaged or incomplete");
  const size_t arena_bytes = kDecoderArenaBytes + 2 * size;
  std::unique_ptr<char[]> arena(new char[arena_bytes]);
  stb_vorbis_alloc alloc{arena.get(), int(arena_bytes)};
  int error = 0;
  std::unique_ptr<stb_vorbis, VorbisCloser> v(stb_vorbis_open_memory(data, int(size), &error, &alloc));
  if (!v) {
    if (error == VORBIS_outofmem) return fail(ClipStatus::TooLarge, "Ogg Vorbis setup needs too much memory");
    return fail(ClipStatus::Malformed, "not a readable Ogg Vorbis stream (error " + std::to_string(error) + ")");
  }
  stb_vorbis_info info = stb_vorbis_get_info(v.get());
  if (info.channels != 1 && info.channels != 2)
    return fail(ClipStatus::Unsupported,
                "Ogg Vorbis with " + std::to_string(info.channels) + " channels (1 or 2 supported)");
  if (int64_t(info.sample_rate) < limits.min_sample_rate || int64_t(info.sample_rate) > limits.max_sample_rate)
    return fail(ClipStatus::Unsupported,
                "Ogg Vorbis sample rate " + std::to_string(info.sample_rate) + " out of range");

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
  // Samples are read as floats and converted here: a damaged stream can decode to huge or NaN
  // values, which stb_vorbis's own 16-bit conversion would overflow on (undefined behaviour).
  float buffer[4096];
  for (;;) {
    int frames =
        stb_vorbis_get_samples_float_interleaved(v.get(), channels, buffer, int(sizeof buffer / sizeof buffer[0]));
    if (frames <= 0) break;
    if (r.clip.frames() + size_t(frames) > max_frames)
      return fail(ClipStatus::TooLarge, "Ogg Vorbis longer than the limit");
    for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i) {
      const float f = buffer[i] * 32768.f;
      r.clip.samples.push_back(f != f ? 0 : f >= 32767.f ? 32767 : f <= -32768.f ? -32768 : int16_t(std::lrint(f)));
    }
  }
  if (r.clip.samples.empty()) return fail(ClipStatus::Malformed, "Ogg Vorbis stream without audio");
  r.status = ClipStatus::Ok;
  return r;
}

}  // namespace lk
#endif  // LK_WITHOUT_OGG
