// Sound clips: decoded 16-bit PCM, and the decoders for the file formats a game may ship (WAV with
// 8- or 16-bit PCM, Ogg Vorbis). Decoders never trust sizes written in a file: every size is
// checked against the bytes actually present and against ClipLimits before memory is reserved,
// and a bad file yields a status and a message, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lk {

// Interleaved signed 16-bit samples; `channels` is 1 or 2.
struct AudioClip {
  int channels = 1;
  int sample_rate = 22050;
  std::vector<int16_t> samples;

  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  double seconds() const { return sample_rate > 0 ? double(frames()) / sample_rate : 0.0; }
};

struct ClipLimits {
  size_t max_file_bytes = 32u << 20;
  double max_seconds = 600;  // ten minutes: longer than any clip or music loop a game needs
  int min_sample_rate = 1000;
  int max_sample_rate = 192000;
  bool operator==(const ClipLimits&) const = default;
};

enum class ClipStatus { Ok, Empty, UnknownFormat, Malformed, Unsupported, TooLarge, IoError };

struct ClipResult {
  ClipStatus status = ClipStatus::Malformed;
  std::string message;  // empty when ok; otherwise what was wrong, for the log
  AudioClip clip;
  bool ok() const { return status == ClipStatus::Ok; }
};

const char* clip_status_name(ClipStatus status);

ClipResult decode_wav(const uint8_t* data, size_t size, const ClipLimits& limits = {});
ClipResult decode_ogg(const uint8_t* data, size_t size, const ClipLimits& limits = {});
// Chooses the decoder by the file's magic bytes, not by its name.
ClipResult decode_clip(const uint8_t* data, size_t size, const ClipLimits& limits = {});
// Reads at most limits.max_file_bytes; a larger file is refused without being read.
ClipResult decode_clip_file(const std::string& path, const ClipLimits& limits = {});

// A canonical 44-byte-header PCM WAV file of the clip (16-bit).
std::vector<uint8_t> encode_wav(const AudioClip& clip);

}  // namespace lk
