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
#include <bit>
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

// The comment and setup packets, the second and third of the stream. They start on the second
// page, right after the fixed 58-byte first page; they may share a page and go on over further
// ones (each of which must then say it continues a packet, as the decoder also requires).
bool read_header_packets(const uint8_t* data, size_t size, std::vector<uint8_t>& comment, std::vector<uint8_t>& setup) {
  std::vector<uint8_t>* packets[2] = {&comment, &setup};
  int which = 0;
  bool in_packet = false;
  for (size_t page = 58; which < 2;) {
    if (page + 27 > size || std::memcmp(data + page, "OggS", 4) != 0 || data[page + 4] != 0) return false;
    if (((data[page + 5] & 1) != 0) != in_packet) return false;
    const size_t segments = data[page + 26];
    const size_t table = page + 27;
    if (segments == 0 || table + segments > size) return false;
    size_t body = table + segments;
    for (size_t i = 0; i < segments && which < 2; ++i) {
      const size_t len = data[table + i];
      if (body + len > size) return false;
      packets[which]->insert(packets[which]->end(), data + body, data + body + len);
      body += len;
      in_packet = len == 255;  // a lacing value under 255 ends the packet
      if (!in_packet) ++which;
    }
    page = body;
  }
  return true;
}

// The comment header is read by stb_vorbis without checking its lengths against the packet
// (a length of 0xFFFFFFFF makes it write far outside its buffer), so the packet is checked here
// first.
bool comment_header_is_sound(const std::vector<uint8_t>& packet) {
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

// Vorbis packs header fields from the least significant bit of each byte up.
class SetupBits {
 public:
  SetupBits(const std::vector<uint8_t>& bytes, size_t from) : bytes_(bytes), at_(uint64_t(from) * 8) {}
  // False when the packet ends first.
  bool read(int count, uint64_t& value) {
    if (uint64_t(count) > left()) return false;
    value = 0;
    for (int i = 0; i < count; ++i, ++at_) value |= uint64_t((bytes_[at_ >> 3] >> (at_ & 7)) & 1) << i;
    return true;
  }
  bool skip(uint64_t count) {
    if (count > left()) return false;
    at_ += count;
    return true;
  }

 private:
  uint64_t left() const { return uint64_t(bytes_.size()) * 8 - at_; }
  const std::vector<uint8_t>& bytes_;
  uint64_t at_;
};

// base^exponent <= limit, without overflow.
bool power_at_most(uint64_t base, uint64_t exponent, uint64_t limit) {
  if (exponent == 0 || base == 1) return limit >= 1;
  if (base == 0) return true;
  uint64_t acc = 1;
  for (uint64_t i = 0; i < exponent; ++i) {
    if (acc > limit / base) return false;
    acc *= base;
  }
  return true;
}

// The number of values a lookup-type-1 codebook stores: the largest r with r^dimensions <=
// entries.
uint64_t lookup1_values(uint64_t entries, uint64_t dimensions) {
  if (dimensions == 0) return 0;
  auto r = uint64_t(std::floor(std::pow(double(entries), 1.0 / double(dimensions))));
  while (r > 0 && !power_at_most(r, dimensions, entries)) --r;
  while (power_at_most(r + 1, dimensions, entries)) ++r;
  return r;
}

// stb_vorbis sizes a codebook's value tables as int (entries x dimensions values), so a setup
// header with a huge codebook wraps the size and the decoder writes past its table. A table
// that does not fit the decoder's arena could never be set up anyway: false for such a header.
// The walk over the codebooks ends with no finding where the packet ends or stops making sense;
// the decoder then refuses the file for its own reason.
bool setup_tables_fit(const std::vector<uint8_t>& setup, uint64_t arena_bytes) {
  if (setup.size() < 7 || setup[0] != 5 || std::memcmp(setup.data() + 1, "vorbis", 6) != 0) return true;
  SetupBits in(setup, 7);
  uint64_t last_book = 0;
  if (!in.read(8, last_book)) return true;
  for (uint64_t book = 0; book <= last_book; ++book) {
    uint64_t sync = 0, dimensions = 0, entries = 0, ordered = 0, sparse = 0;
    if (!in.read(24, sync) || sync != 0x564342 || !in.read(16, dimensions) || !in.read(24, entries) ||
        !in.read(1, ordered) || (!ordered && !in.read(1, sparse)))
      return true;
    if (dimensions == 0 && entries != 0) return true;
    uint64_t used = 0;  // entries with a code
    if (ordered) {
      uint64_t length = 0;
      if (!in.read(5, length)) return true;
      for (uint64_t e = 0; e < entries; ++length) {
        uint64_t run = 0;
        if (length >= 31 || !in.read(std::bit_width(entries - e), run) || run > entries - e) return true;
        e += run;
      }
      used = entries;
    } else {
      for (uint64_t e = 0; e < entries; ++e) {
        uint64_t present = 1, length = 0;
        if ((sparse && !in.read(1, present)) || (present && (!in.read(5, length) || length == 31))) return true;
        used += present;
      }
    }
    uint64_t lookup = 0;
    if (!in.read(4, lookup) || lookup > 2) return true;
    if (lookup == 0) continue;
    // The minimum and delta (32 bits each) and the sequence flag do not size anything.
    uint64_t value_bits = 0;
    if (!in.skip(64) || !in.read(4, value_bits) || !in.skip(1)) return true;
    const uint64_t values = lookup == 1 ? lookup1_values(entries, dimensions) : entries * dimensions;
    // Type 1 is expanded to a row per entry (per used entry when the book stays sparse, which
    // the decoder decides by the share of used entries).
    const bool stays_sparse = sparse && used < (entries >> 2);
    const uint64_t table = lookup == 1 ? (stays_sparse ? used : entries) * dimensions : values;
    if (table > arena_bytes / 4 || values > arena_bytes / 2) return false;
    if (!in.skip(values * (value_bits + 1))) return true;
  }
  return true;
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

  std::vector<uint8_t> comment, setup;
  if (size < 58 || !read_header_packets(data, size, comment, setup) || !comment_header_is_sound(comment))
    return fail(ClipStatus::Malformed, "Ogg Vorbis headers are damaged or incomplete");
  const size_t arena_bytes = kDecoderArenaBytes + 2 * size;
  if (!setup_tables_fit(setup, arena_bytes))
    return fail(ClipStatus::TooLarge, "Ogg Vorbis setup needs too much memory");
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
