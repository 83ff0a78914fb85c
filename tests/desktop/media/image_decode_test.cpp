/*
 * Checks the image decoder against small pictures encoded in memory, so expected pixels and
 * statuses follow from known input. The quadrants() picture passes through png_bytes() or
 * jpeg_bytes(), and the tests then decode those bytes whole, cut short, damaged, or with a
 * rewritten header size. Successful decodes are compared pixel by pixel, exactly for PNG and
 * within a tolerance for JPEG; refusals are compared by ImageStatus. The last two tests go through
 * temporary files, and the prefetch test depends on the order in which files are requested, taken
 * and deleted.
 */
#include "host/io/image/image_decode.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace lk {
namespace {

// 16 x 8, four solid 8 x 4 quadrants (red, green, blue, half-transparent white): every quadrant
// is a whole number of JPEG blocks, so a lossy round trip stays close in each quadrant's middle.
PixelImage quadrants() {
  PixelImage img;
  img.width = 16;
  img.height = 8;
  img.rgba.resize(16 * 8 * 4);
  const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
  // The colour index comes from two integer divisions: x = 12, y = 2 gives (2 / 4) * 2 + 12 / 8 =
  // 1, green, and x = 4, y = 6 gives 2, blue.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) std::memcpy(&img.rgba[size_t(y * 16 + x) * 4], colours[(y / 4) * 2 + x / 8], 4);
  return img;
}

// Rows are packed top to bottom with four bytes per pixel: (12, 6) in a 16 wide image starts at
// byte (6 * 16 + 12) * 4 = 432. Coordinates are not checked, and the pointer is good only until
// img.rgba is resized or destroyed.
const uint8_t* pixel(const PixelImage& img, int x, int y) { return &img.rgba[size_t(y * img.width + x) * 4]; }

// Output callback for stb_image_write; ctx is the vector that png_bytes() passes in. It appends
// rather than assigns, so the result is right however many pieces the writer delivers.
void append(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> png_bytes(const PixelImage& img) {
  std::vector<uint8_t> out;
  stbi_write_png_to_func(append, &out, img.width, img.height, 4, img.rgba.data(), img.width * 4);
  return out;
}

std::vector<uint8_t> jpeg_bytes(const PixelImage& img, bool grey, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler has to be in place before jpeg_create_compress(), which can already report
  // an error through it. The standard handler exits the process on a fatal error, so there are no
  // return codes to check here.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // Starting from a null pointer and zero size makes libjpeg allocate the output buffer itself and
  // grow it as needed.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(img.width);
  c.image_height = JDIMENSION(img.height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // The progressive scan script must come after jpeg_set_defaults(), which resets the settings to
  // a sequential file.
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Three bytes per pixel is the larger of the two layouts; a grey row uses only the first third.
  // Grey takes the green channel as it is, so the green and white quadrants become 255, and red
  // and blue 0.
  std::vector<uint8_t> row(size_t(img.width) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = pixel(img, x, int(c.next_scanline));
      if (grey)
        row[size_t(x)] = p[1];
      else
        std::memcpy(&row[size_t(x) * 3], p, 3);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // mem and size are final only after jpeg_finish_compress(). Destroying the compressor does not
  // release this buffer, so it is copied here and then freed by hand.
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

// The CRC-32 that PNG chunks carry, computed bit by bit with the lowest bit first. The term 0u -
// (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in
// without a branch.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Rewrites the size in a PNG's IHDR and fixes its checksum, as a hostile file would.
std::vector<uint8_t> png_declaring(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  // The signature takes 8 bytes and the chunk length 4, so the chunk type starts at 12, the width
  // at 16 and the height at 20. The checksum at 29 covers the type and 13 data bytes, 17 in all,
  // and must be computed after both sizes are written.
  put_be32(&png[16], w);
  put_be32(&png[20], h);
  put_be32(&png[29], crc32(&png[12], 17));
  return png;
}

// Overwrites the size in the first baseline (0xC0) or progressive (0xC2) frame header. After the
// two marker bytes come a two-byte length and a precision byte, so the height sits at i + 5 and
// the width at i + 7, height first and high byte first: 20000 is stored as 0x4E, 0x20. If no
// header is found the test is marked failed and the bytes come back unchanged.
std::vector<uint8_t> jpeg_declaring(std::vector<uint8_t> jpg, uint16_t w, uint16_t h) {
  for (size_t i = 2; i + 9 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      jpg[i + 5] = uint8_t(h >> 8);
      jpg[i + 6] = uint8_t(h);
      jpg[i + 7] = uint8_t(w >> 8);
      jpg[i + 8] = uint8_t(w);
      return jpg;
    }
  }
  ADD_FAILURE() << "no frame header found";
  return jpg;
}

TEST(ImageDecode, PngRoundTripsExactly) {
  const PixelImage src = quadrants();
  DecodeResult r = decode_image(png_bytes(src));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.format, ImageFormat::Png);
  EXPECT_EQ(r.image.width, 16);
  EXPECT_EQ(r.image.height, 8);
  EXPECT_EQ(r.image.rgba, src.rgba);  // rows top to bottom, alpha kept

  // Our own encoder writes what the decoder reads back.
  DecodeResult again = decode_image(encode_png(src));
  ASSERT_TRUE(again.ok()) << again.message;
  EXPECT_EQ(again.image.rgba, src.rgba);
  // An image with no pixels encodes to no bytes at all.
  EXPECT_TRUE(encode_png(PixelImage{}).empty());
}

TEST(ImageDecode, PalettePngTakesItsAlphaFromTheTransparencyChunk) {
  spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = 2;
  ihdr.height = 1;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_set_ihdr(enc, &ihdr);
  spng_plte plte{};
  plte.n_entries = 2;
  plte.entries[0] = {10, 20, 30, 0};
  plte.entries[1] = {200, 100, 50, 0};
  spng_set_plte(enc, &plte);
  spng_trns trns{};
  // Only the first of the two palette entries gets an alpha value. An entry beyond the end of the
  // transparency chunk counts as opaque, which is why the second pixel is expected with alpha 255.
  trns.n_type3_entries = 1;
  trns.type3_alpha[0] = 0;
  spng_set_trns(enc, &trns);
  const uint8_t indices[2] = {0, 1};
  ASSERT_EQ(spng_encode_image(enc, indices, 2, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
  size_t len = 0;
  int err = 0;
  // The finished buffer now belongs to the caller, so it is copied and freed separately from the
  // context.
  auto* buf = static_cast<uint8_t*>(spng_get_png_buffer(enc, &len, &err));
  std::vector<uint8_t> png(buf, buf + len);
  std::free(buf);
  spng_ctx_free(enc);

  DecodeResult r = decode_image(png);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.image.rgba, (std::vector<uint8_t>{10, 20, 30, 0, 200, 100, 50, 255}));
}

TEST(ImageDecode, JpegDecodesColourGreyAndProgressive) {
  const PixelImage src = quadrants();
  struct Case {
    const char* name;
    bool grey, progressive;
  };
  for (const Case& c : {Case{"baseline", false, false}, Case{"grey", true, false}, Case{"progressive", false, true}}) {
    DecodeResult r = decode_image(jpeg_bytes(src, c.grey, c.progressive));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.message;
    EXPECT_EQ(r.format, ImageFormat::Jpeg);
    ASSERT_EQ(r.image.width, 16);
    ASSERT_EQ(r.image.height, 8);
    ASSERT_EQ(r.image.rgba.size(), 16u * 8 * 4);
    for (int q = 0; q < 4; ++q) {
      // Samples the middle of each quadrant, away from the edges where lossy compression blends
      // colours: q = 3 gives x = 12, y = 6. The size assertions above keep pixel() within the
      // decoded data.
      const int x = (q % 2) * 8 + 4, y = (q / 2) * 4 + 2;
      const uint8_t* want = pixel(src, x, y);
      const uint8_t* got = pixel(r.image, x, y);
      for (int k = 0; k < 3; ++k) {
        // A grey picture must come back with three equal colour channels, each close to the green
        // value that jpeg_bytes() stored.
        const int expect = c.grey ? want[1] : want[k];
        EXPECT_NEAR(got[k], expect, 24) << c.name << " quadrant " << q << " channel " << k;
      }
      EXPECT_EQ(got[3], 255) << c.name;  // JPEG has no alpha
    }
  }
}

TEST(ImageDecode, RefusesMalformedInputCleanly) {
  const std::vector<uint8_t> png = png_bytes(quadrants());
  const std::vector<uint8_t> jpg = jpeg_bytes(quadrants(), false, false);
  std::vector<uint8_t> bad_crc = png;
  // The file ends with a 12 byte end chunk, preceded by the data chunk's 4 byte checksum, so size
  // - 20 falls on data just before that checksum.
  bad_crc[bad_crc.size() - 20] ^= 0x55;  // inside the image data chunk
  std::vector<uint8_t> garbage(300);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7 + 3);
  // These first three bytes look like a JPEG, so the expected status is Malformed rather than
  // UnknownFormat, which plain garbage gets.
  std::vector<uint8_t> jpeg_then_garbage = {0xFF, 0xD8, 0xFF};
  jpeg_then_garbage.insert(jpeg_then_garbage.end(), garbage.begin(), garbage.end());
  std::vector<uint8_t> png_signature_only(png.begin(), png.begin() + 8);
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    ImageStatus want;
  };
  // Sizes that PNG itself forbids, zero or anything above 2^31 - 1, are expected as Malformed.
  // Sizes the format allows but the default limits do not are DimensionsTooLarge, even though the
  // pixel data behind the header is still only 16 x 8.
  const Case cases[] = {
      {"zero bytes", {}, ImageStatus::Empty},
      {"garbage", garbage, ImageStatus::UnknownFormat},
      {"wrong magic (GIF)", gif, ImageStatus::UnknownFormat},
      {"PNG signature only", png_signature_only, ImageStatus::Truncated},
      {"PNG cut in half", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)),
       ImageStatus::Truncated},
      {"PNG data checksum wrong", bad_crc, ImageStatus::Malformed},
      {"PNG declaring 20000 x 20000", png_declaring(png, 20000, 20000), ImageStatus::DimensionsTooLarge},
      {"PNG declaring 4096 x 4096", png_declaring(png, 4096, 4096), ImageStatus::DimensionsTooLarge},
      {"PNG declaring 0 x 8", png_declaring(png, 0, 8), ImageStatus::Malformed},
      {"PNG declaring 2^31 wide", png_declaring(png, 0x80000000u, 1), ImageStatus::Malformed},
      {"JPEG then garbage", jpeg_then_garbage, ImageStatus::Malformed},
      {"JPEG cut in half", std::vector<uint8_t>(jpg.begin(), jpg.begin() + long(jpg.size() / 2)),
       ImageStatus::Truncated},
      {"JPEG declaring 20000 x 20000", jpeg_declaring(jpg, 20000, 20000), ImageStatus::DimensionsTooLarge},
      {"JPEG declaring 65535 x 1", jpeg_declaring(jpg, 65535, 1), ImageStatus::DimensionsTooLarge},
  };
  for (const Case& c : cases) {
    DecodeResult r = decode_image(c.bytes);
    EXPECT_EQ(r.status, c.want) << c.name << ": got " << image_status_name(r.status) << " (" << r.message << ")";
    // Each refusal must explain itself and leave no pixels behind, so a caller cannot mistake a
    // partial picture for a result.
    EXPECT_FALSE(r.message.empty()) << c.name;
    EXPECT_TRUE(r.image.rgba.empty()) << c.name;
  }
}

TEST(ImageDecode, EveryTruncationIsRefused) {
  // The progressive file matters here because its early scans already cover the whole picture
  // coarsely, so a cut file could pass for a finished one.
  const std::vector<uint8_t> files[] = {png_bytes(quadrants()), jpeg_bytes(quadrants(), false, false),
                                        jpeg_bytes(quadrants(), false, true)};
  for (const auto& f : files) {
    ASSERT_TRUE(decode_image(f).ok());
    // Once the end marker has begun (JPEG: its two bytes; PNG: the checksum of the empty end
    // chunk), the whole picture is there, and it is accepted.
    const size_t whole = f[0] == 0xFF ? f.size() - 2 : f.size() - 4;
    // Starts at the empty prefix and stops short of whole, so nothing is asserted about prefixes
    // of that length or longer, apart from the full file above.
    for (size_t n = 0; n < whole; ++n) {
      DecodeResult r = decode_image(f.data(), n);
      EXPECT_FALSE(r.ok()) << (f[0] == 0xFF ? "JPEG" : "PNG") << " prefix of " << n << " of " << f.size() << " bytes";
    }
  }
}

TEST(ImageDecode, LimitsAreExactBoundaries) {
  const std::vector<uint8_t> png = png_bytes(quadrants());
  const std::vector<uint8_t> jpg = jpeg_bytes(quadrants(), false, false);
  for (const auto* f : {&png, &jpg}) {
    // The limits are inclusive: 16 x 8 = 128 pixels passes when each limit equals the real value.
    // Each copy below then lowers a single limit by one, so a refusal can be traced to that limit.
    ImageLimits exact;
    exact.max_width = 16;
    exact.max_height = 8;
    exact.max_pixels = 128;
    exact.max_file_bytes = f->size();
    EXPECT_TRUE(decode_image(*f, exact).ok());
    ImageLimits narrow = exact;
    narrow.max_width = 15;
    EXPECT_EQ(decode_image(*f, narrow).status, ImageStatus::DimensionsTooLarge);
    ImageLimits low = exact;
    low.max_height = 7;
    EXPECT_EQ(decode_image(*f, low).status, ImageStatus::DimensionsTooLarge);
    ImageLimits few = exact;
    few.max_pixels = 127;
    EXPECT_EQ(decode_image(*f, few).status, ImageStatus::DimensionsTooLarge);
    ImageLimits small = exact;
    small.max_file_bytes = f->size() - 1;
    EXPECT_EQ(decode_image(*f, small).status, ImageStatus::FileTooLarge);
  }
}

TEST(ImageDecode, FilesAreReadWithinTheSizeLimit) {
  const std::string path = ::testing::TempDir() + "latchkey_media_test.png";
  const std::vector<uint8_t> png = png_bytes(quadrants());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  DecodeResult r = decode_image_file(path);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.image.rgba, quadrants().rgba);
  ImageLimits small;
  small.max_file_bytes = png.size() - 1;
  EXPECT_EQ(decode_image_file(path, small).status, ImageStatus::FileTooLarge);
  std::remove(path.c_str());
  DecodeResult missing = decode_image_file(path);
  EXPECT_EQ(missing.status, ImageStatus::IoError);
  // The error message has to name the file that could not be read.
  EXPECT_NE(missing.message.find("latchkey_media_test.png"), std::string::npos);
}

// A prefetched file is decoded once: the first decode_image_file() takes the worker's result
// (here the file is already gone from disk), later calls and other limits read the disk again,
// and dropped results are never handed out.
TEST(ImageDecode, PrefetchedFilesAreHandedOverOnce) {
  const std::string dir = ::testing::TempDir();
  const std::string a = dir + "latchkey_prefetch_a.png", b = dir + "latchkey_prefetch_b.png";
  const std::vector<uint8_t> png = png_bytes(quadrants());
  for (const std::string& path : {a, b}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
  // The order matters: a is listed before b so that taking b's result proves a has been decoded as
  // well.
  prefetch_image_files({a, b});
  ImageLimits other;
  other.max_width = 100;
  // Taking b waits for the worker, which decodes in order, so a is decoded by then too.
  DecodeResult first_b = decode_image_file(b);
  // Deleting the files any earlier could take them away before the worker has read them. From here
  // on, a successful decode of a can only come from the prefetched result.
  std::remove(a.c_str());
  std::remove(b.c_str());
  // This call must also leave the prefetched result in place, since the next one, with default
  // limits, still expects it.
  EXPECT_EQ(decode_image_file(a, other).status, ImageStatus::IoError) << "other limits: not the prefetched result";
  DecodeResult first_a = decode_image_file(a);
  ASSERT_TRUE(first_a.ok()) << first_a.message;
  ASSERT_TRUE(first_b.ok()) << first_b.message;
  EXPECT_EQ(first_a.image.rgba, quadrants().rgba);
  EXPECT_EQ(decode_image_file(a).status, ImageStatus::IoError) << "handed over twice";

  // The file is written again so that the second prefetch has something to read. It is deleted
  // after the drop, so a later success could only come from a result that was kept.
  std::FILE* f = std::fopen(a.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  prefetch_image_files({a});
  drop_prefetched_images();
  std::remove(a.c_str());
  EXPECT_EQ(decode_image_file(a).status, ImageStatus::IoError) << "a dropped result was handed out";
}

}  // namespace
}  // namespace lk
