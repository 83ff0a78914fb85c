/*
 * Turns encoded picture bytes or files into RGBA8 pixels, and RGBA8 pixels back into PNG.
 * decode_image() checks the size, picks a decoder by the leading bytes and returns one
 * DecodeResult, which carries either the pixels or a status with a message. Files take the same
 * path through Prefetch::decode_file(), run either by the caller or ahead of time by a single
 * worker thread. The process-wide Prefetch table links the two: prefetch_image_files() fills it,
 * decode_image_file() claims from it, and a path not found there is decoded on the spot.
 */
#include "host/io/image/image_decode.h"

#include <spng.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/io/file_read.h"
#include "host/io/image/jpeg_decode.h"

namespace lk {
namespace {

// Ancillary chunks (text, colour profiles) are kept in memory by the decoder; a small bound
// stops a file of many or compressed chunks from growing that store.
constexpr size_t kPngChunkCacheBytes = 4u << 20;

DecodeResult fail(ImageStatus status, ImageFormat format, std::string message) {
  DecodeResult r;
  r.status = status;
  r.format = format;
  r.message = std::move(message);
  return r;
}

struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

DecodeResult png_error(int err, const char* stage) {
  ImageStatus status = ImageStatus::Malformed;
  if (err == SPNG_IO_EOF || err == SPNG_EOF) status = ImageStatus::Truncated;
  if (err == SPNG_EUSER_WIDTH || err == SPNG_EUSER_HEIGHT) status = ImageStatus::DimensionsTooLarge;
  return fail(status, ImageFormat::Png, std::string("PNG ") + stage + ": " + spng_strerror(err));
}

DecodeResult decode_png(const uint8_t* data, size_t size, const ImageLimits& limits) {
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
  if (!ctx) return fail(ImageStatus::Malformed, ImageFormat::Png, "PNG decoder could not start");
  spng_set_image_limits(ctx.get(), uint32_t(limits.max_width), uint32_t(limits.max_height));
  spng_set_chunk_limits(ctx.get(), limits.max_file_bytes, kPngChunkCacheBytes);
  // The context keeps a pointer to `data` rather than a copy, so the bytes must stay alive until
  // decoding ends.
  if (int err = spng_set_png_buffer(ctx.get(), data, size)) return png_error(err, "buffer");
  spng_ihdr ihdr{};
  if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return png_error(err, "header");
  // spng's own limits cover each side; the pixel total is ours.
  if (ihdr.width > uint32_t(limits.max_width) || ihdr.height > uint32_t(limits.max_height) ||
      uint64_t(ihdr.width) * ihdr.height > limits.max_pixels)
    return fail(
        ImageStatus::DimensionsTooLarge, ImageFormat::Png,
        "PNG of " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) + " pixels exceeds the limit");
  size_t bytes = 0;
  if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes)) return png_error(err, "size");
  if (bytes != size_t(ihdr.width) * ihdr.height * 4)
    return fail(ImageStatus::Malformed, ImageFormat::Png, "PNG size mismatch");
  DecodeResult r;
  r.format = ImageFormat::Png;
  r.image.rgba.resize(bytes);
  // SPNG_DECODE_TRNS turns a tRNS chunk into alpha; without it such pictures would come out
  // opaque.
  if (int err = spng_decode_image(ctx.get(), r.image.rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return png_error(err, "data");
  // Reads the chunks after the image data up to the end marker, so a file cut after its last
  // image bytes is still refused as truncated.
  if (int err = spng_decode_chunks(ctx.get())) return png_error(err, "trailer");
  r.image.width = int(ihdr.width);
  r.image.height = int(ihdr.height);
  r.status = ImageStatus::Ok;
  return r;
}

}  // namespace

DecodeResult decode_image(const uint8_t* data, size_t size, const ImageLimits& limits) {
  if (data == nullptr || size == 0) return fail(ImageStatus::Empty, ImageFormat::Unknown, "no bytes");
  if (size > limits.max_file_bytes)
    return fail(ImageStatus::FileTooLarge, ImageFormat::Unknown,
                "picture file of " + std::to_string(size) + " bytes exceeds the limit");
  switch (detect_image_format(data, size)) {
    case ImageFormat::Png:
      return decode_png(data, size, limits);
    case ImageFormat::Jpeg: {
      DecodeResult r;
      r.format = ImageFormat::Jpeg;
      r.status = decode_jpeg(data, size, limits, r.image, r.message);
      // decode_jpeg() writes straight into r.image and may fail halfway through the rows, so the
      // partial pixels are thrown away.
      if (!r.ok()) r.image = {};
      return r;
    }
    case ImageFormat::Unknown:
      break;
  }
  return fail(ImageStatus::UnknownFormat, ImageFormat::Unknown, "neither PNG nor JPEG");
}

namespace {

// Must cover each field of ImageLimits: one left out would let a picture decoded under other
// limits be handed out.
bool same_limits(const ImageLimits& a, const ImageLimits& b) {
  return a.max_file_bytes == b.max_file_bytes && a.max_width == b.max_width && a.max_height == b.max_height &&
         a.max_pixels == b.max_pixels;
}

// The worker decodes the paths in order; `done` counts the finished ones. A result leaves the
// table when it is claimed, so each decoded picture is held by one owner at a time.
struct Prefetch {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<std::string> paths;
  // Same index as `paths`; an entry is empty until its file is decoded and again once it is
  // claimed.
  std::vector<std::optional<DecodeResult>> results;
  size_t done = 0;
  // Read by the worker without the lock, which works because prefetch_image_files() sets it only
  // after join().
  ImageLimits limits;
  std::thread worker;
  bool stop = false;

  ~Prefetch() { join(); }
  // Lets the picture in progress finish and skips the rest. The lock is released before the wait,
  // since the worker needs it to store that last result and would otherwise deadlock.
  void join() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    if (worker.joinable()) worker.join();
  }
  // Decodes outside the lock, so finished pictures can be claimed while a slow one is in progress.
  void run() {
    for (size_t i = 0;; ++i) {
      std::string path;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop || i >= paths.size()) return;
        path = paths[i];
      }
      DecodeResult r = decode_file(path, limits);
      std::lock_guard<std::mutex> lock(mutex);
      results[i] = std::move(r);
      done = i + 1;
      finished.notify_all();
    }
  }
  static DecodeResult decode_file(const std::string& path, const ImageLimits& limits);
};

Prefetch& prefetch() {
  static Prefetch p;
  return p;
}

// The prefetched result for `path`, if one was or is being decoded with these limits.
std::optional<DecodeResult> claim_prefetched(const std::string& path, const ImageLimits& limits) {
  Prefetch& p = prefetch();
  std::unique_lock<std::mutex> lock(p.mutex);
  if (p.paths.empty() || !same_limits(p.limits, limits)) return std::nullopt;
  for (size_t i = 0; i < p.paths.size(); ++i) {
    // Duplicates are claimed one by one: with a path listed twice, the first claim clears entry 0
    // and the next one matches entry 1.
    if (p.paths[i] != path) continue;
    // Waiting gives up the mutex, so the worker can store its result. Entry 2 is ready once `done`
    // reaches 3.
    p.finished.wait(lock, [&] { return p.done > i || p.stop; });
    if (p.done <= i || !p.results[i]) return std::nullopt;  // dropped before the worker reached it
    std::optional<DecodeResult> r = std::move(p.results[i]);
    // Moving from an optional leaves it engaged, so it has to be emptied by hand.
    p.results[i].reset();
    p.paths[i].clear();  // claimed: a later call decodes the file again
    return r;
  }
  return std::nullopt;
}

}  // namespace

void prefetch_image_files(std::vector<std::string> paths, const ImageLimits& limits) {
  Prefetch& p = prefetch();
  // The old worker must be gone before its vectors are replaced and before `worker` is assigned,
  // as assigning over a joinable thread ends the process.
  p.join();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.results.assign(paths.size(), std::nullopt);
  p.paths = std::move(paths);
  p.done = 0;
  p.limits = limits;
  p.stop = false;
  if (!p.paths.empty()) p.worker = std::thread([&p] { p.run(); });
}

void drop_prefetched_images() {
  Prefetch& p = prefetch();
  p.join();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.paths.clear();
  p.results.clear();
  p.done = 0;
}

DecodeResult decode_image_file(const std::string& path, const ImageLimits& limits) {
  // A prefetched failure is handed out like a success, without a second try at the file.
  if (std::optional<DecodeResult> r = claim_prefetched(path, limits)) return std::move(*r);
  return Prefetch::decode_file(path, limits);
}

DecodeResult Prefetch::decode_file(const std::string& path, const ImageLimits& limits) {
  const ReadResult file = read_file(path, limits.max_file_bytes);
  if (file.status == ReadStatus::TooLarge)
    return fail(ImageStatus::FileTooLarge, ImageFormat::Unknown, path + ": larger than the limit");
  if (!file.ok()) return fail(ImageStatus::IoError, ImageFormat::Unknown, file.error);
  DecodeResult r = decode_image(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), limits);
  if (!r.ok()) r.message = path + ": " + r.message;
  return r;
}

std::vector<uint8_t> encode_png(const PixelImage& image) {
  const size_t bytes = size_t(image.width) * size_t(image.height) * 4;
  // The encoder reads `bytes` bytes from the pixels, so a buffer of another size is refused. A
  // negative side only wraps the unsigned product above and is caught here.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != bytes) return {};
  std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return {};
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(image.width);
  ihdr.height = uint32_t(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return {};
  // SPNG_FMT_PNG says the pixels already have the layout given in the header, 8-bit RGBA here;
  // FINALIZE adds the end marker.
  if (spng_encode_image(ctx.get(), image.rgba.data(), bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) return {};
  size_t len = 0;
  int err = 0;
  // The buffer now belongs to this function and comes from malloc, hence std::free.
  void* png = spng_get_png_buffer(ctx.get(), &len, &err);
  if (png == nullptr || err != 0) {
    std::free(png);
    return {};
  }
  std::vector<uint8_t> out(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + len);
  std::free(png);
  return out;
}

}  // namespace lk
