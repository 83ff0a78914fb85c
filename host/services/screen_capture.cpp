/*
 * Keeps the capture listeners and export sizes, and turns a rendered frame into PNG files. An
 * export reads one frame through the backend's read_frame, resamples it with resize_image where a
 * size asks for it, and passes the pixels to write_png_file. Encoding happens in memory before the
 * disk is touched.
 */
#include "host/services/screen_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/log.h"

// Static linkage keeps the encoder's symbols private to this file, so another file that also
// includes the implementation cannot clash with it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace lk {

ScreenCapture::ScreenCapture() : resolutions_{{0, 0, true}} {}
ScreenCapture::~ScreenCapture() = default;

ScreenCapture::ListenerId ScreenCapture::add_capture_end_listener(std::function<void()> fn) {
  // Ids count up from 1 and are not handed out again after a removal, so a stale id cannot remove
  // someone else's listener.
  const ListenerId id = next_id_++;
  listeners_.push_back({id, std::move(fn)});
  return id;
}

bool ScreenCapture::remove_capture_end_listener(ListenerId id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.id == id; });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

size_t ScreenCapture::listener_count() const { return listeners_.size(); }

void ScreenCapture::notify_capture_end() {
  // Listeners may add or remove listeners while running: walk the ids known at the start and
  // look each one up again, so a removed listener is skipped and a new one waits for next time.
  std::vector<ListenerId> ids;
  ids.reserve(listeners_.size());
  for (const Listener& l : listeners_) ids.push_back(l.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.id == id; });
    if (it == listeners_.end()) continue;
    std::function<void()> fn = it->fn;  // the listener may erase itself while running
    if (fn) fn();
  }
}

// An index past the end is ignored.
void ScreenCapture::set_resolution_active(size_t index, bool active) {
  if (index < resolutions_.size()) resolutions_[index].active = active;
}

// The pointer leads into resolutions_, so it must not be kept across set_resolutions.
const CaptureResolution* ScreenCapture::first_active_resolution() const {
  for (const CaptureResolution& r : resolutions_)
    if (r.active) return &r;
  return nullptr;
}

std::vector<std::string> ScreenCapture::export_png(const std::string& dir, const std::string& stem) {
  std::vector<std::string> written;
  if (dir.empty()) {
    // No data folder (the run plays unsaved): never the file system's root.
    log_error("screenshot export: no folder to export to");
    return written;
  }
  if (!first_active_resolution()) {
    log_error("screenshot export: no active resolution");
    return written;
  }
  // Read once for all sizes, so the exported files show the same moment.
  PixelImage frame;
  if (!read_frame(frame) || frame.width <= 0 || frame.height <= 0) {
    log_error("screenshot export: no rendered frame to export");
    return written;
  }
  for (const CaptureResolution& r : resolutions_) {
    if (!r.active) continue;
    // One missing dimension is enough: 1920 x 0 exports the frame as rendered and does not derive
    // a height from the width.
    const bool native = r.width <= 0 || r.height <= 0;
    const int w = native ? frame.width : r.width;
    const int h = native ? frame.height : r.height;
    // Named after the real size, so an as-rendered entry on a 1280x720 frame and an explicit
    // 1280x720 entry share one path.
    const std::string path = dir + "/" + stem + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    const bool ok = native ? write_png_file(path, frame) : write_png_file(path, resize_image(frame, w, h));
    // The first failure ends the export with an empty list; files finished for earlier sizes stay
    // on disk.
    if (!ok) return {};
    written.push_back(path);
  }
  return written;
}

PixelImage resize_image(const PixelImage& src, int width, int height) {
  PixelImage out;
  // A buffer too short for its stated dimensions also yields an empty image, because `at` below
  // does no bounds check.
  if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0 ||
      src.rgba.size() < size_t(src.width) * size_t(src.height) * 4)
    return out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t(width) * size_t(height) * 4);
  // Source pixels per target pixel: above 1 the axis shrinks, below 1 it grows.
  const float sx = float(src.width) / float(width);
  const float sy = float(src.height) / float(height);
  auto at = [&](int x, int y, int c) -> float {
    return src.rgba[(size_t(y) * size_t(src.width) + size_t(x)) * 4 + size_t(c)];
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      // One shrinking axis selects averaging for both. Going from 5 columns to 2, sx is 2.5:
      // target 0 averages columns 0 to 2 and target 1 averages 2 to 4, so the shared column 2
      // counts fully in both.
      if (sx > 1.f || sy > 1.f) {
        // Area average over the source footprint of this pixel (integer-aligned bounds).
        const int x0 = int(std::floor(x * sx)),
                  x1 = std::max(x0 + 1, std::min(src.width, int(std::ceil((x + 1) * sx))));
        // The lower bound of y0 + 1 keeps at least one row in the footprint, also when this axis
        // grows, so the division by n below is not by zero.
        const int y0 = int(std::floor(y * sy)),
                  y1 = std::max(y0 + 1, std::min(src.height, int(std::ceil((y + 1) * sy))));
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx)
            for (int c = 0; c < 4; ++c) acc[c] += at(xx, yy, c);
        const float n = float((x1 - x0) * (y1 - y0));
        for (float& a : acc) a /= n;
      } else {
        // Maps pixel centres, not corners, which keeps the enlarged picture from shifting. Going
        // from 2 columns to 4, targets 0 to 3 land on -0.25, 0.25, 0.75 and 1.25, and the clamp
        // pulls the outer two to 0 and 1.
        const float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.f, float(src.width - 1));
        const float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.f, float(src.height - 1));
        const int x0 = int(fx), y0 = int(fy);
        // On the last column or row both neighbours are the same pixel, so nothing past the edge
        // is read.
        const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
        const float tx = fx - x0, ty = fy - y0;
        for (int c = 0; c < 4; ++c) {
          const float top = at(x0, y0, c) * (1 - tx) + at(x1, y0, c) * tx;
          const float bottom = at(x0, y1, c) * (1 - tx) + at(x1, y1, c) * tx;
          acc[c] = top * (1 - ty) + bottom * ty;
        }
      }
      for (int c = 0; c < 4; ++c)
        out.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
            uint8_t(std::clamp(std::lround(acc[c]), 0L, 255L));
    }
  }
  return out;
}

namespace {

// The portable core has no picture library; stb's writer is header-only and builds everywhere.
std::vector<uint8_t> encode_png_rgba(const PixelImage& image) {
  std::vector<uint8_t> out;
  // The size must match exactly here. An empty result is how the caller learns of a failure.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
    return out;
  // Appends, so it does not matter whether the encoder delivers the file in one piece or several.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    v->insert(v->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    out.clear();
  return out;
}

}  // namespace

bool write_png_file(const std::string& path, const PixelImage& image) {
  const std::vector<uint8_t> png = encode_png_rgba(image);
  if (png.empty()) {
    log_error("screenshot: cannot encode a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
              " image");
    return false;
  }
  // Placed beside the target so that the rename stays within one file system.
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    log_error("screenshot: cannot write " + path);
    return false;
  }
  const bool wrote = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Closing flushes buffered data, so a full disk may show up only here. It is a separate
  // statement so that the file is closed even after a short write.
  const bool closed = std::fclose(f) == 0;
  // The rename is tried only once the data is written and closed, so a file already at `path` is
  // not replaced by a partial one.
  if (!wrote || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    log_error("screenshot: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace lk
