// The smallest PNG the picture checks accept as a header: the signature and an IHDR chunk of
// `w` x `h` pixels (8-bit RGBA), without pixel data. Remote icons and house-ad pictures in the
// promotion tests are these.
#pragma once

#include <string>

namespace lk::test {

inline std::string png(int w, int h) {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (int v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xff);
  b += std::string("\x08\x06\0\0\0", 5);
  b += std::string(20, '\0');
  return b;
}

}  // namespace lk::test
