/*
 * Checks the audio decoders by feeding them bytes and comparing the status, format and samples
 * that come back. WAV input is built in memory: a WavSpec describes the file, fmt_chunk and
 * make_wav turn it into bytes, and a test changes the fields it cares about. Ogg input comes from
 * fixture files, which are decoded whole, cut short and overwritten in place. Decoded tones are
 * judged by length and by zero crossings, since a lossy codec does not return exact samples.
 */
#include "host/audio/clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lk {
namespace {

// Lowest byte first, as RIFF stores numbers, whatever the machine's own order: 8000 (0x1F40)
// becomes 40 1F 00 00.
void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put_id(std::vector<uint8_t>& b, const char* id) {
  // resize + memcpy: g++ 12 misreads a push_back loop here as an overflow (-Wstringop-overflow).
  const size_t at = b.size();
  b.resize(at + 4);
  std::memcpy(b.data() + at, id, 4);
}

// A WAV file assembled field by field, so each test can break exactly one thing.
struct WavSpec {
  // The defaults describe a valid file: PCM, mono, 16-bit, 8000 Hz, with 16 bytes or 8 silent
  // samples. A test that changes one field therefore knows what caused the result.
  uint16_t tag = 1, channels = 1, bits = 16;
  uint32_t rate = 8000;
  int block_align = -1;  // -1: consistent with channels and bits
  uint32_t fmt_size = 16;
  std::vector<uint8_t> pcm = std::vector<uint8_t>(16, 0);
  // 64 bits wide so that 0xFFFFFFFF can be asked for as a real size and still differs from the -1
  // that means "work it out".
  int64_t data_size = -1;  // -1: the real size
  int64_t riff_size = -1;  // -1: the real size
  // These choose which chunks are written and in what order. With with_fmt off, a test can supply
  // its own fmt chunk through extra_chunk_before_data.
  bool fmt_first = true, with_fmt = true, with_data = true, second_fmt = false;
  std::vector<uint8_t> extra_chunk_before_data;  // a whole chunk, header included
};

std::vector<uint8_t> fmt_chunk(const WavSpec& s) {
  std::vector<uint8_t> c;
  put_id(c, "fmt ");
  put_u32(c, s.fmt_size);
  put_u16(c, s.tag);
  put_u16(c, s.channels);
  put_u32(c, s.rate);
  const uint16_t align = s.block_align >= 0 ? uint16_t(s.block_align) : uint16_t(s.channels * s.bits / 8);
  // The product is unsigned 32-bit, so the absurd rate of 0xFFFFFFFF wraps here without undefined
  // behaviour.
  put_u32(c, s.rate * align);
  put_u16(c, align);
  put_u16(c, s.bits);
  while (c.size() < 8 + size_t(s.fmt_size)) c.push_back(0);
  // The loop above pads a chunk that is too short, and this cuts one that is too long. A fmt_size
  // of 14 leaves 22 bytes, header included, which drops the bits field; a fmt_size of 40 gives 48
  // bytes, zero-filled after the first 24.
  c.resize(8 + s.fmt_size);
  return c;
}

std::vector<uint8_t> make_wav(const WavSpec& s) {
  std::vector<uint8_t> data;
  put_id(data, "data");
  put_u32(data, s.data_size >= 0 ? uint32_t(s.data_size) : uint32_t(s.pcm.size()));
  data.insert(data.end(), s.pcm.begin(), s.pcm.end());
  // RIFF chunks start on even offsets, so odd data gets a pad byte that its size field does not
  // count: 11 bytes of samples are stored as 12 with the size still 11.
  if (s.pcm.size() & 1) data.push_back(0);
  std::vector<uint8_t> body;
  put_id(body, "WAVE");
  auto fmt = fmt_chunk(s);
  if (s.with_fmt && s.fmt_first) body.insert(body.end(), fmt.begin(), fmt.end());
  if (s.second_fmt) body.insert(body.end(), fmt.begin(), fmt.end());
  body.insert(body.end(), s.extra_chunk_before_data.begin(), s.extra_chunk_before_data.end());
  if (s.with_data) body.insert(body.end(), data.begin(), data.end());
  if (s.with_fmt && !s.fmt_first) body.insert(body.end(), fmt.begin(), fmt.end());
  std::vector<uint8_t> file;
  put_id(file, "RIFF");
  // The RIFF size covers everything after this field, including the WAVE tag. For the default spec
  // that is 4 + 24 + 24 = 52, in a file of 60 bytes.
  put_u32(file, s.riff_size >= 0 ? uint32_t(s.riff_size) : uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::vector<uint8_t> extensible_fmt(uint8_t subformat_first_byte) {
  WavSpec s;
  s.tag = 0xFFFE;
  s.fmt_size = 40;
  auto c = fmt_chunk(s);
  // cbSize, valid bits, channel mask, then the sub-format GUID.
  const uint8_t tail[24] = {22,   0, 16, 0,    4, 0,    0,    0,   subformat_first_byte, 0, 0, 0, 0, 0, 0x10, 0,
                            0x80, 0, 0,  0xAA, 0, 0x38, 0x9B, 0x71};
  // Skips the 8-byte chunk header and the 16 bytes of basic fields. The 24 bytes of tail then end
  // exactly at the chunk's 48, so fmt_size must stay 40 for this copy to fit.
  std::memcpy(c.data() + 8 + 16, tail, sizeof tail);
  return c;
}

TEST(WavDecode, ReadsSixteenBitMonoAndEightBitStereo) {
  WavSpec mono;
  mono.pcm = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF};  // -32768, 32767, 1, -1
  // The two calls build separate but equal vectors. Both temporaries live until the full
  // expression ends, so the pointer stays valid throughout the decode.
  ClipResult a = decode_wav(make_wav(mono).data(), make_wav(mono).size());
  ASSERT_TRUE(a.ok()) << a.message;
  EXPECT_EQ(a.clip.channels, 1);
  EXPECT_EQ(a.clip.sample_rate, 8000);
  EXPECT_EQ(a.clip.samples, (std::vector<int16_t>{-32768, 32767, 1, -1}));

  WavSpec stereo;
  stereo.channels = 2;
  stereo.bits = 8;
  stereo.rate = 11025;
  stereo.pcm = {0, 255, 128, 129};  // unsigned 8-bit, 128 = silence
  auto bytes = make_wav(stereo);
  ClipResult b = decode_wav(bytes.data(), bytes.size());
  ASSERT_TRUE(b.ok()) << b.message;
  EXPECT_EQ(b.clip.channels, 2);
  EXPECT_EQ(b.clip.frames(), 2u);
  // Each byte becomes (value - 128) x 256: 0 gives -32768, 129 gives 256, and 255 gives 127 x 256
  // = 32512, so the top of the 16-bit range is not reached.
  EXPECT_EQ(b.clip.samples, (std::vector<int16_t>{-32768, 32512, 0, 256}));
}

TEST(WavDecode, SkipsOtherChunksWithTheirPaddingAndDropsAPartialFrame) {
  WavSpec s;
  s.channels = 2;
  s.pcm = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};  // two whole stereo frames and 3 stray bytes
  // The size says 3 while 4 bytes follow. A reader that forgot the padding would look for the data
  // chunk one byte early and miss it.
  s.extra_chunk_before_data = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
  auto bytes = make_wav(s);
  ClipResult r = decode_wav(bytes.data(), bytes.size());
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.clip.samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavDecode, AcceptsExtensiblePcmAndIgnoresBytesAfterTheRiffExtent) {
  WavSpec s;
  s.with_fmt = false;
  s.extra_chunk_before_data = extensible_fmt(1);
  s.pcm = {7, 0};
  auto bytes = make_wav(s);
  // Added after make_wav has fixed the RIFF size, so these bytes lie outside it. Read as a chunk,
  // their size would run past the end of the file and the file would be refused.
  put_id(bytes, "junk");
  put_u32(bytes, 0xFFFFFFFF);
  ClipResult r = decode_wav(bytes.data(), bytes.size());
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.clip.samples, (std::vector<int16_t>{7}));
}

TEST(WavDecode, RefusesBadFiles) {
  struct Case {
    const char* name;
    WavSpec rep;
    ClipStatus want;
  };
  std::vector<Case> cases;
  // Every case starts from a fresh default spec, so edits do not add up from one case to the next.
  auto add = [&](const char* name, ClipStatus want, auto edit) {
    WavSpec s;
    edit(s);
    cases.push_back({name, s, want});
  };
  add("riff size beyond the file", ClipStatus::Malformed, [](WavSpec& s) { s.riff_size = 100000; });
  // The extent must hold at least the 4-byte WAVE tag, and 2 cannot.
  add("riff size below the header", ClipStatus::Malformed, [](WavSpec& s) { s.riff_size = 2; });
  // One more than the 16 bytes present, the smallest overrun there is.
  add("data size beyond the file", ClipStatus::Malformed, [](WavSpec& s) { s.data_size = 17; });
  add("data size absurd", ClipStatus::Malformed, [](WavSpec& s) { s.data_size = 0xFFFFFFFF; });
  add("fmt chunk too short", ClipStatus::Malformed, [](WavSpec& s) { s.fmt_size = 14; });
  add("float samples", ClipStatus::Unsupported, [](WavSpec& s) {
    s.tag = 3;
    s.bits = 32;
  });
  add("compressed", ClipStatus::Unsupported, [](WavSpec& s) { s.tag = 2; });
  add("no channels", ClipStatus::Unsupported, [](WavSpec& s) { s.channels = 0; });
  add("six channels", ClipStatus::Unsupported, [](WavSpec& s) { s.channels = 6; });
  add("24-bit", ClipStatus::Unsupported, [](WavSpec& s) { s.bits = 24; });
  add("sample rate 0", ClipStatus::Unsupported, [](WavSpec& s) { s.rate = 0; });
  add("sample rate absurd", ClipStatus::Unsupported, [](WavSpec& s) { s.rate = 0xFFFFFFFF; });
  // Mono 16-bit samples need a block of 1 x 16 / 8 = 2 bytes, so 4 contradicts the other fields.
  add("block size disagrees", ClipStatus::Malformed, [](WavSpec& s) { s.block_align = 4; });
  add("block size zero", ClipStatus::Malformed, [](WavSpec& s) { s.block_align = 0; });
  add("data before fmt", ClipStatus::Malformed, [](WavSpec& s) { s.fmt_first = false; });
  add("two fmt chunks", ClipStatus::Malformed, [](WavSpec& s) { s.second_fmt = true; });
  add("no fmt", ClipStatus::Malformed, [](WavSpec& s) { s.with_fmt = false; });
  add("no data", ClipStatus::Malformed, [](WavSpec& s) { s.with_data = false; });
  add("extensible float", ClipStatus::Unsupported, [](WavSpec& s) {
    s.with_fmt = false;
    s.extra_chunk_before_data = extensible_fmt(3);
  });
  for (const Case& c : cases) {
    auto bytes = make_wav(c.rep);
    ClipResult r = decode_wav(bytes.data(), bytes.size());
    EXPECT_EQ(r.status, c.want) << c.name << ": got " << clip_status_name(r.status) << " (" << r.message << ")";
    // A refusal must explain itself and must not hand back samples decoded before the fault was
    // found.
    EXPECT_FALSE(r.message.empty()) << c.name;
    EXPECT_TRUE(r.clip.samples.empty()) << c.name;
  }
}

TEST(WavDecode, RefusesEveryTruncationAndForeignBytes) {
  WavSpec s;
  s.pcm = std::vector<uint8_t>(40, 3);
  auto whole = make_wav(s);
  ASSERT_TRUE(decode_wav(whole.data(), whole.size()).ok());
  // The file is 44 + 40 = 84 bytes, so this tries lengths 0 to 83, cutting inside every header
  // field and through the samples.
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(decode_wav(whole.data(), n).ok()) << "prefix of " << n << " bytes";

  EXPECT_EQ(decode_wav(nullptr, 0).status, ClipStatus::Empty);
  const uint8_t rifx[] = {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_EQ(decode_wav(rifx, sizeof rifx).status, ClipStatus::UnknownFormat);
  const uint8_t avi[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  EXPECT_EQ(decode_wav(avi, sizeof avi).status, ClipStatus::UnknownFormat);
}

TEST(WavDecode, EnforcesLengthAndFileSizeLimits) {
  WavSpec s;
  // 32000 bytes are 16000 mono samples. The limit is inclusive: 1.5 s refuses the clip and exactly
  // 2.0 s accepts it.
  s.pcm = std::vector<uint8_t>(16000 * 2, 0);  // 2 s at 8 kHz
  auto bytes = make_wav(s);
  ClipLimits shorter;
  shorter.max_seconds = 1.5;
  EXPECT_EQ(decode_wav(bytes.data(), bytes.size(), shorter).status, ClipStatus::TooLarge);
  ClipLimits longer;
  longer.max_seconds = 2.0;
  EXPECT_TRUE(decode_wav(bytes.data(), bytes.size(), longer).ok());
  ClipLimits small_file;
  small_file.max_file_bytes = bytes.size() - 1;
  EXPECT_EQ(decode_clip(bytes.data(), bytes.size(), small_file).status, ClipStatus::TooLarge);
}

TEST(WavEncode, RoundTripsThroughTheDecoder) {
  AudioClip clip;
  clip.channels = 2;
  clip.sample_rate = 44100;
  clip.samples = {0, -1, 32767, -32768, 1234, -4321};
  auto bytes = encode_wav(clip);
  // The headers take 12 bytes for RIFF and WAVE, 24 for fmt and 8 for data; the six samples take 2
  // bytes each.
  EXPECT_EQ(bytes.size(), 44u + 12u);
  ClipResult r = decode_clip(bytes.data(), bytes.size());
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.clip.channels, 2);
  EXPECT_EQ(r.clip.sample_rate, 44100);
  EXPECT_EQ(r.clip.samples, clip.samples);
}

// Returns an empty vector when the file cannot be opened, so callers check for that before they
// rely on the contents.
std::vector<uint8_t> read_fixture(const std::string& name) {
  std::string path = std::string(LATCHKEY_TEST_DIR) + "/host/audio/fixtures/" + name;
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    // An int, because fgetc returns EOF outside the byte range; a narrower type could confuse it
    // with a 0xFF byte.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  return bytes;
}

// Counts sign changes between neighbouring frames of one channel, with zero taken as positive. A
// tone changes sign twice per cycle, so 440 Hz over 0.5 s gives about 440. Clips of fewer than two
// frames give 0.
int zero_crossings(const AudioClip& clip, int channel) {
  int n = 0;
  for (size_t i = 1; i < clip.frames(); ++i) {
    int16_t a = clip.samples[(i - 1) * clip.channels + channel], b = clip.samples[i * clip.channels + channel];
    if ((a < 0) != (b < 0)) ++n;
  }
  return n;
}

TEST(OggDecode, DecodesMonoAndStereoTones) {
  // tone_mono: 0.5 s of 440 Hz at 22050 Hz; tone_stereo: 0.25 s, 440 Hz left and 660 Hz right
  // at 44100 Hz (tools/make_fixtures/audio_fixtures.sh).
  auto mono_bytes = read_fixture("tone_mono.ogg");
  ASSERT_FALSE(mono_bytes.empty());
  ClipResult mono = decode_clip(mono_bytes.data(), mono_bytes.size());
  ASSERT_TRUE(mono.ok()) << mono.message;
  EXPECT_EQ(mono.clip.channels, 1);
  EXPECT_EQ(mono.clip.sample_rate, 22050);
  EXPECT_NEAR(double(mono.clip.frames()), 11025, 64);
  EXPECT_NEAR(zero_crossings(mono.clip, 0), 440, 6);

  auto stereo_bytes = read_fixture("tone_stereo.ogg");
  ClipResult stereo = decode_ogg(stereo_bytes.data(), stereo_bytes.size());
  ASSERT_TRUE(stereo.ok()) << stereo.message;
  EXPECT_EQ(stereo.clip.channels, 2);
  EXPECT_EQ(stereo.clip.sample_rate, 44100);
  EXPECT_NEAR(double(stereo.clip.frames()), 11025, 64);
  EXPECT_NEAR(zero_crossings(stereo.clip, 0), 220, 6);
  // 660 Hz x 0.25 s x 2 = 330 against 220 on the left, so swapped or mixed channels would show.
  EXPECT_NEAR(zero_crossings(stereo.clip, 1), 330, 6);
}

TEST(OggDecode, RefusesDamageAndOverlongStreamsWithoutCrashing) {
  auto bytes = read_fixture("tone_mono.ogg");
  ASSERT_FALSE(bytes.empty());
  ClipLimits tight;
  tight.max_seconds = 0.2;
  EXPECT_EQ(decode_ogg(bytes.data(), bytes.size(), tight).status, ClipStatus::TooLarge);

  // Cut anywhere: either refused or a shorter clip, never more audio than the whole file has.
  const size_t whole = decode_ogg(bytes.data(), bytes.size()).clip.frames();
  for (size_t n = 0; n < bytes.size(); n += 37) {
    ClipResult r = decode_ogg(bytes.data(), n);
    if (r.ok()) {
      EXPECT_LE(r.clip.frames(), whole) << "prefix of " << n;
    }
    // An Ogg Vorbis stream opens with a page of 58 bytes: a 27-byte page header, one segment
    // length and the 30-byte identification packet.
    if (n < 58) {
      EXPECT_FALSE(r.ok()) << "prefix of " << n << " bytes holds no complete header page";
    }
  }
  // Overwrite a run of bytes at many places (headers, setup tables, audio pages).
  for (size_t at = 0; at + 16 < bytes.size(); at += 97) {
    auto damaged = bytes;
    for (size_t i = 0; i < 16; ++i) damaged[at + i] = uint8_t(0xA5 ^ i);
    ClipResult r = decode_ogg(damaged.data(), damaged.size());
    // Damage may still leave a stream that decodes, so success is allowed here; only a refusal has
    // something to prove, its message.
    if (!r.ok()) {
      EXPECT_FALSE(r.message.empty()) << "damage at " << at;
    }
  }
  // Lengths in the comment header that point past the packet (these once made the decoder
  // write outside its buffer).
  const size_t comment = 58 + 27 + bytes[58 + 26];
  ASSERT_EQ(bytes[comment], 3);
  struct Field {
    const char* name;
    size_t offset;
  };
  // The vendor length follows the type byte and the six letters "vorbis". Its low two bytes are
  // enough for a vendor text under 64 KiB, and the comment count comes right after that text.
  const uint32_t vendor = uint32_t(bytes[comment + 7]) | uint32_t(bytes[comment + 8]) << 8;
  for (Field f : {Field{"vendor length", comment + 7}, Field{"comment count", comment + 11 + vendor}}) {
    // As signed 32-bit numbers these are -1, the largest positive value and an ordinary small one,
    // so a check made in either signedness is exercised.
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 4096u}) {
      auto bad = bytes;
      for (int i = 0; i < 4; ++i) bad[f.offset + size_t(i)] = uint8_t(value >> (8 * i));
      EXPECT_EQ(decode_ogg(bad.data(), bad.size()).status, ClipStatus::Malformed) << f.name << " " << value;
    }
  }
  // A codebook of 2^24 entries: its value table's size wraps in the decoder's int arithmetic
  // (which once made it write past its arena), and it could never fit the arena anyway.
  auto huge_book = read_fixture("codebook_table_wraps.ogg");
  ASSERT_FALSE(huge_book.empty());
  ClipResult huge = decode_ogg(huge_book.data(), huge_book.size());
  EXPECT_EQ(huge.status, ClipStatus::TooLarge) << huge.message;

  const uint8_t not_ogg[] = {'O', 'g', 'g', 'Z', 0, 0};
  EXPECT_EQ(decode_ogg(not_ogg, sizeof not_ogg).status, ClipStatus::UnknownFormat);
  EXPECT_EQ(decode_clip(not_ogg, sizeof not_ogg).status, ClipStatus::UnknownFormat);
}

TEST(ClipFile, ReportsMissingAndOversizedFiles) {
  ClipResult missing = decode_clip_file(std::string(LATCHKEY_TEST_DIR) + "/host/audio/fixtures/none.wav");
  EXPECT_EQ(missing.status, ClipStatus::IoError);
  const std::string path = std::string(LATCHKEY_TEST_DIR) + "/host/audio/fixtures/tone_mono.ogg";
  EXPECT_TRUE(decode_clip_file(path).ok());
  ClipLimits small;
  small.max_file_bytes = 1000;
  ClipResult big = decode_clip_file(path, small);
  EXPECT_EQ(big.status, ClipStatus::TooLarge);
  // The message has to name the file, since the status alone does not say which clip was refused.
  EXPECT_NE(big.message.find("tone_mono.ogg"), std::string::npos);
}

}  // namespace
}  // namespace lk
