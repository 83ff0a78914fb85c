#include "host/io/image/jpeg_decode.h"

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace lk {
namespace {

// A progressive file can hold thousands of tiny scans that each cost a pass over the whole
// picture; real encoders write about ten.
constexpr int kMaxScans = 256;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  ImageStatus status;
  bool truncated;
};

struct ScanLimit {
  jpeg_progress_mgr pub;
  ErrorManager* err;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  // Running out of bytes first shows as a warning, then as whatever the decoder expected next.
  if (e->truncated) e->status = ImageStatus::Truncated;
  if (cinfo->err->msg_code == JERR_IMAGE_TOO_BIG) e->status = ImageStatus::DimensionsTooLarge;
  std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  // The decoder pads a file that ends early with grey rows and only warns; a half picture is
  // refused here instead of being shown.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
}

void on_progress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* p = reinterpret_cast<ScanLimit*>(cinfo->progress);
  if (d->input_scan_number > kMaxScans) {
    std::snprintf(p->err->message, sizeof p->err->message, "more than %d scans", kMaxScans);
    p->err->status = ImageStatus::Unsupported;
    std::longjmp(p->err->jump, 1);
  }
}

// No object with a destructor may live in this frame: longjmp would skip it.
ImageStatus decode_core(const uint8_t* data, size_t size, const ImageLimits& limits, PixelImage& out,
                        ErrorManager& err) {
  jpeg_decompress_struct cinfo;
  ScanLimit progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.emit_message = on_message;
  err.message[0] = 0;
  err.status = ImageStatus::Malformed;
  err.truncated = false;
  progress.pub.progress_monitor = on_progress;
  progress.err = &err;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.status;
  }
  jpeg_create_decompress(&cinfo);
  // Bounds the decoder's working memory (coefficient buffers of progressive files) by what a
  // picture within the limits needs; beyond it the decoder fails instead of allocating.
  cinfo.mem->max_memory_to_use = long(limits.max_pixels * 8 + (16u << 20));
  cinfo.progress = &progress.pub;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(err.message, sizeof err.message, "no image in the file");
    jpeg_destroy_decompress(&cinfo);
    return ImageStatus::Malformed;
  }
  const uint64_t w = cinfo.image_width, h = cinfo.image_height;
  if (w == 0 || h == 0 || w > uint64_t(limits.max_width) || h > uint64_t(limits.max_height) ||
      w * h > limits.max_pixels) {
    std::snprintf(err.message, sizeof err.message, "%llu x %llu pixels exceeds the limit", (unsigned long long)w,
                  (unsigned long long)h);
    jpeg_destroy_decompress(&cinfo);
    return ImageStatus::DimensionsTooLarge;
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    std::snprintf(err.message, sizeof err.message, "CMYK pictures are not supported");
    jpeg_destroy_decompress(&cinfo);
    return ImageStatus::Unsupported;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * 4;
  out.width = int(cinfo.output_width);
  out.height = int(cinfo.output_height);
  out.rgba.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgba.data() + size_t(cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (err.truncated) break;
  }
  if (err.truncated) {
    std::snprintf(err.message, sizeof err.message, "file ends before the picture does");
    jpeg_destroy_decompress(&cinfo);
    return ImageStatus::Truncated;
  }
  // Every row is in; a file that lacks only its end marker is still a whole picture.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return ImageStatus::Ok;
}

}  // namespace

ImageStatus decode_jpeg(const uint8_t* data, size_t size, const ImageLimits& limits, PixelImage& out,
                        std::string& message) {
  ErrorManager err;
  ImageStatus status = decode_core(data, size, limits, out, err);
  if (status != ImageStatus::Ok) message = std::string("JPEG: ") + err.message;
  return status;
}

}  // namespace lk
