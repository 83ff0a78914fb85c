#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/scene/resources.h"

namespace lk {
namespace {

// A JPEG start with an application segment of `pad` bytes before its frame header (w x h).
std::vector<uint8_t> jpeg(size_t pad, int w, int h) {
  std::vector<uint8_t> b{0xFF, 0xD8};
  while (pad > 0) {
    const size_t len = std::min<size_t>(pad, 60000);
    b.insert(b.end(), {0xFF, 0xE1, uint8_t((len + 2) >> 8), uint8_t((len + 2) & 0xFF)});
    b.insert(b.end(), len, 0);
    pad -= len;
  }
  b.insert(b.end(), {0xFF, 0xC0, 0, 17, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 3});
  b.insert(b.end(), 20, 0);
  return b;
}

// The size is read from the start of the file only as far as needed, up to 64 KiB.
TEST(PictureSize, ReadFromTheFileAsFarAsTheHeaderGoes) {
  const std::string path = (std::filesystem::temp_directory_path() / "latchkey_picture_size_test.jpg").string();
  struct Case {
    size_t pad;
    bool found;
  } cases[] = {{0, true}, {4000, true}, {5000, true}, {60000, true}, {70000, false}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = jpeg(c.pad, 640 + int(c.pad % 7), 480);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    int w = 0, h = 0;
    EXPECT_EQ(read_image_size_file(path, w, h), c.found) << "frame header after " << c.pad << " bytes";
    if (c.found) {
      EXPECT_EQ(w, 640 + int(c.pad % 7));
      EXPECT_EQ(h, 480);
    }
  }
  std::filesystem::remove(path);
  int w = 0, h = 0;
  EXPECT_FALSE(read_image_size_file(path, w, h)) << "no file";
}

}  // namespace
}  // namespace lk
