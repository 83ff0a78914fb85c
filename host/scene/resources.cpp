#include "host/scene/resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lk {

PictureInfo& Resources::add_picture(PictureInfo p) {
  std::string key = p.name;
  return pictures_[key] = std::move(p);
}
SoundInfo& Resources::add_sound(SoundInfo s) {
  std::string key = s.name;
  return sounds_[key] = std::move(s);
}
FontInfo& Resources::add_font(FontInfo f) {
  std::string key = f.name;
  return fonts_[key] = std::move(f);
}

const PictureInfo* Resources::picture(std::string_view name) const {
  auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}
PictureInfo* Resources::picture(std::string_view name) {
  auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : &it->second;
}
const SoundInfo* Resources::sound(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? nullptr : &it->second;
}
const FontInfo* Resources::font(std::string_view name) const {
  auto it = fonts_.find(name);
  return it == fonts_.end() ? nullptr : &it->second;
}

std::string Resources::resolve(std::string_view file) const {
  if (file.empty() || file[0] == '/' || base_dir.empty()) return std::string(file);
  return base_dir + "/" + std::string(file);
}

void Resources::clear() {
  pictures_.clear();
  sounds_.clear();
  fonts_.clear();
}

static uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
static uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

bool read_image_size(const std::vector<uint8_t>& b, int& width, int& height) {
  static const uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() >= 24 && std::equal(png_sig, png_sig + 8, b.begin())) {
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return false;
    const uint32_t w = be32(&b[16]), h = be32(&b[20]);
    if (w == 0 || h == 0 || w > 1u << 20 || h > 1u << 20) return false;
    width = int(w);
    height = int(h);
    return true;
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    // Walk JPEG segments up to the first start-of-frame marker.
    size_t i = 2;
    while (i + 4 <= b.size()) {
      if (b[i] != 0xFF) return false;
      const uint8_t marker = b[i + 1];
      if (marker == 0xFF) {
        ++i;
        continue;
      }
      const uint16_t len = be16(&b[i + 2]);
      if (len < 2) return false;
      const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (i + 9 > b.size()) return false;
        height = be16(&b[i + 5]);
        width = be16(&b[i + 7]);
        return width > 0 && height > 0;
      }
      i += 2 + len;
    }
  }
  return false;
}

namespace {
// Reads up to `n` bytes (fewer only at the end of the file or on an error), as fread would.
size_t read_up_to(int fd, uint8_t* at, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, at + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got;
}
}  // namespace

bool read_image_size_file(const std::string& path, int& width, int& height) {
  // A plain descriptor: no stream buffer to allocate and size (which costs a stat of the file).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Headers of the pictures we accept sit in the first 64 KiB (JPEG metadata segments included);
  // most are found in the first 4 KiB, and a size is only ever read from bytes that are there,
  // so the rest is read only when that was not enough.
  constexpr size_t kFirst = 4 * 1024, kAll = 64 * 1024;
  std::vector<uint8_t> buf(kFirst);
  size_t n = read_up_to(fd, buf.data(), kFirst);
  buf.resize(n);
  bool ok = read_image_size(buf, width, height);
  if (!ok && n == kFirst) {
    buf.resize(kAll);
    n += read_up_to(fd, buf.data() + kFirst, kAll - kFirst);
    buf.resize(n);
    ok = read_image_size(buf, width, height);
  }
  ::close(fd);
  return ok;
}

}  // namespace lk
