/*
 * Turns the bytes of a sound file into 16-bit samples and writes such samples back as WAV. A file
 * is read up to the size limit, its first four bytes choose the decoder, and the WAV decoder walks
 * the chunks, needing a valid fmt chunk before the data chunk. Samples are converted only after
 * the whole walk has succeeded, and each refusal travels back as a status with a message.
 */
#include "host/audio/clip.h"

#include <cstdio>
#include <cstring>

#include "host/io/file_read.h"

namespace lk {
namespace {

// Assembles the bytes lowest first, so the result does not depend on the host's byte order or on
// alignment: 44 AC 00 00 gives 0xAC44, or 44100. The caller makes sure four bytes are present.
uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void write_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void write_id(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(id[i]));
}
void write_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

ClipResult fail(ClipStatus status, std::string message) {
  ClipResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

// The "data" sub-format GUID of WAVE_FORMAT_EXTENSIBLE that means plain integer PCM.
constexpr uint8_t kPcmSubformat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

struct WavFormat {
  int channels = 0, sample_rate = 0, bits = 0, block_align = 0;
};

// Expects `size` bytes to be present at p. Success guarantees a block_align of 1, 2 or 4, which
// decode_wav relies on when it divides by it.
ClipResult parse_fmt(const uint8_t* p, uint32_t size, const ClipLimits& limits, WavFormat& f) {
  if (size < 16) return fail(ClipStatus::Malformed, "WAV fmt chunk shorter than 16 bytes");
  uint16_t tag = read_u16(p);
  f.channels = read_u16(p + 2);
  // A rate above the int range is clamped rather than turned negative; the default limits then
  // refuse it as out of range.
  f.sample_rate = int(read_u32(p + 4) > 0x7fffffffu ? 0x7fffffff : read_u32(p + 4));
  f.block_align = read_u16(p + 12);
  f.bits = read_u16(p + 14);
  // The length is tested before the comparison because the GUID fills bytes 24 to 39 of the chunk.
  if (tag == 0xFFFE) {
    // Extensible header: cbSize(2) validBits(2) channelMask(4) subformat GUID(16).
    if (size < 40 || std::memcmp(p + 24, kPcmSubformat, 16) != 0)
      return fail(ClipStatus::Unsupported, "WAV extensible format that is not integer PCM");
  } else if (tag != 1) {
    return fail(ClipStatus::Unsupported, "WAV format tag " + std::to_string(tag) + " (only PCM is supported)");
  }
  if (f.channels != 1 && f.channels != 2)
    return fail(ClipStatus::Unsupported, "WAV with " + std::to_string(f.channels) + " channels (1 or 2 supported)");
  if (f.bits != 8 && f.bits != 16)
    return fail(ClipStatus::Unsupported, "WAV with " + std::to_string(f.bits) + "-bit samples (8 or 16 supported)");
  if (f.sample_rate < limits.min_sample_rate || f.sample_rate > limits.max_sample_rate)
    return fail(ClipStatus::Unsupported, "WAV sample rate " + std::to_string(f.sample_rate) + " out of range");
  // Stereo at 16 bits must give 2 * 16 / 8 = 4 bytes per frame.
  if (f.block_align != f.channels * f.bits / 8)
    return fail(ClipStatus::Malformed, "WAV block size disagrees with channels and sample size");
  ClipResult ok;
  ok.status = ClipStatus::Ok;
  return ok;
}

}  // namespace

const char* clip_status_name(ClipStatus status) {
  switch (status) {
    case ClipStatus::Ok:
      return "ok";
    case ClipStatus::Empty:
      return "empty";
    case ClipStatus::UnknownFormat:
      return "unknown format";
    case ClipStatus::Malformed:
      return "malformed";
    case ClipStatus::Unsupported:
      return "unsupported";
    case ClipStatus::TooLarge:
      return "too large";
    case ClipStatus::IoError:
      return "i/o error";
  }
  return "?";
}

ClipResult decode_wav(const uint8_t* data, size_t size, const ClipLimits& limits) {
  if (data == nullptr || size == 0) return fail(ClipStatus::Empty, "no bytes");
  if (size > limits.max_file_bytes) return fail(ClipStatus::TooLarge, "WAV file larger than the limit");
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return fail(ClipStatus::UnknownFormat, "not a RIFF/WAVE file");
  // Added in 64 bits, since a size field of 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits and pass
  // the next test.
  uint64_t riff_end = uint64_t(read_u32(data + 4)) + 8;
  if (riff_end > size) return fail(ClipStatus::Malformed, "WAV file truncated (RIFF size exceeds the file)");
  if (riff_end < 12) return fail(ClipStatus::Malformed, "WAV RIFF size too small");

  WavFormat fmt;
  bool have_fmt = false;
  const uint8_t* pcm = nullptr;
  uint32_t pcm_size = 0;
  // Bytes after the RIFF extent are ignored, as some tools append metadata there.
  size_t pos = 12;
  // Each turn needs room for an 8-byte chunk header; fewer leftover bytes end the walk without an
  // error. Chunks with other ids are skipped.
  while (pos + 8 <= riff_end) {
    const uint8_t* id = data + pos;
    uint32_t chunk = read_u32(data + pos + 4);
    size_t body = pos + 8;
    // The loop condition keeps body at or below riff_end, so the subtraction cannot wrap.
    if (uint64_t(chunk) > riff_end - body)
      return fail(ClipStatus::Malformed, "WAV chunk '" + std::string(reinterpret_cast<const char*>(id), 4) +
                                             "' runs past the end of the file");
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (have_fmt) return fail(ClipStatus::Malformed, "WAV with two fmt chunks");
      ClipResult r = parse_fmt(data + body, chunk, limits, fmt);
      if (!r.ok()) return r;
      have_fmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!have_fmt) return fail(ClipStatus::Malformed, "WAV data chunk before the fmt chunk");
      // The pointer, not the size, records that a data chunk was seen, so an empty one counts too
      // and yields an Ok clip without samples.
      if (pcm != nullptr) return fail(ClipStatus::Malformed, "WAV with two data chunks");
      pcm = data + body;
      pcm_size = chunk;
    }
    // A 5-byte chunk whose body starts at 20 puts the next header at 26. A missing final pad byte
    // only moves pos past riff_end, which ends the loop.
    pos = body + chunk + (chunk & 1);  // chunks are padded to even sizes
  }
  if (!have_fmt) return fail(ClipStatus::Malformed, "WAV without a fmt chunk");
  if (pcm == nullptr) return fail(ClipStatus::Malformed, "WAV without a data chunk");

  // Ten bytes of 4-byte frames give two frames.
  size_t frames = pcm_size / size_t(fmt.block_align);  // a trailing partial frame is dropped
  // Tested before the resize below, so the time limit also bounds the memory taken.
  if (double(frames) / fmt.sample_rate > limits.max_seconds)
    return fail(ClipStatus::TooLarge, "WAV longer than the limit");

  ClipResult r;
  r.status = ClipStatus::Ok;
  r.clip.channels = fmt.channels;
  r.clip.sample_rate = fmt.sample_rate;
  size_t count = frames * size_t(fmt.channels);
  r.clip.samples.resize(count);
  if (fmt.bits == 8) {
    // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    for (size_t i = 0; i < count; ++i) r.clip.samples[i] = int16_t((int(pcm[i]) - 128) * 256);
  } else {
    for (size_t i = 0; i < count; ++i) r.clip.samples[i] = int16_t(read_u16(pcm + 2 * i));
  }
  return r;
}

ClipResult decode_clip(const uint8_t* data, size_t size, const ClipLimits& limits) {
  if (data == nullptr || size == 0) return fail(ClipStatus::Empty, "no bytes");
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return decode_wav(data, size, limits);
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return decode_ogg(data, size, limits);
  return fail(ClipStatus::UnknownFormat, "neither WAV nor Ogg");
}

// Keeps an oversized file apart from other read failures, which become IoError with the reader's
// own text. Decoder messages get the path put in front, as the decoders see only bytes.
ClipResult decode_clip_file(const std::string& path, const ClipLimits& limits) {
  const ReadResult file = read_file(path, limits.max_file_bytes);
  if (file.status == ReadStatus::TooLarge) return fail(ClipStatus::TooLarge, path + ": larger than the limit");
  if (!file.ok()) return fail(ClipStatus::IoError, file.error);
  ClipResult r = decode_clip(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), limits);
  if (!r.ok()) r.message = path + ": " + r.message;
  return r;
}

std::vector<uint8_t> encode_wav(const AudioClip& clip) {
  const uint32_t channels = uint32_t(clip.channels);
  // Counted from whole frames, so a stray last sample of a stereo clip is left out. Two bytes per
  // sample keep the size even, and no pad byte is needed.
  const uint32_t data_bytes = uint32_t(clip.frames() * channels * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  write_id(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header, hence 44 - 8 = 36: one second of mono at 22050
  // Hz has 44100 data bytes and stores 44136.
  write_u32(out, 36 + data_bytes);
  write_id(out, "WAVE");
  write_id(out, "fmt ");
  write_u32(out, 16);
  write_u16(out, 1);
  write_u16(out, uint16_t(channels));
  write_u32(out, uint32_t(clip.sample_rate));
  write_u32(out, uint32_t(clip.sample_rate) * channels * 2);
  write_u16(out, uint16_t(channels * 2));
  write_u16(out, 16);
  write_id(out, "data");
  write_u32(out, data_bytes);
  for (size_t i = 0; i < clip.frames() * channels; ++i) write_u16(out, uint16_t(clip.samples[i]));
  return out;
}

}  // namespace lk
