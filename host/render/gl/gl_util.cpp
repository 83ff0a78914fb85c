#include "host/render/gl/gl_util.h"

#ifndef __EMSCRIPTEN__
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/io/crc32.h"
#include "host/io/file_read.h"
#include "host/log.h"

namespace lk::gl {

namespace {

GLuint compile(GLenum type, const char* source, const char* what) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
    log_error(std::string("GL shader '") + what + "' does not compile: " + buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

void bind_attributes(GLuint p) {
  glBindAttribLocation(p, kPosition, "a_pos");
  glBindAttribLocation(p, kTexCoord, "a_uv");
  glBindAttribLocation(p, kColor, "a_color");
}

std::string& program_cache_dir() {
  static std::string dir;
  return dir;
}

#ifndef __EMSCRIPTEN__
// A cache file: magic, key, binary format, length, the driver's binary, then the CRC-32 of
// everything before it. The key covers the sources, the attribute bindings and the driver's
// identity, so a changed shader or driver never gets an old binary.
constexpr char kProgramMagic[8] = {'L', 'K', 'G', 'L', 'P', 'R', 'G', '1'};
constexpr size_t kProgramHeader = sizeof kProgramMagic + 8 + 4 + 4;
constexpr size_t kMaxProgramFile = 8u << 20;

uint64_t program_key(const char* vs_src, const char* fs_src) {
  std::string key = std::string(vs_src) + '\0' + fs_src + "\0a_pos 0 a_uv 1 a_color 2";
  for (GLenum e : {GL_VENDOR, GL_RENDERER, GL_VERSION})
    if (const GLubyte* v = glGetString(e)) key += '\0' + std::string(reinterpret_cast<const char*>(v));
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char c : key) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return h;
}

bool has_program_binaries() {
  const GLubyte* ext = glGetString(GL_EXTENSIONS);
  if (!ext || !std::strstr(reinterpret_cast<const char*>(ext), "GL_OES_get_program_binary")) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
  return formats > 0;
}

std::string program_file(const char* what) { return program_cache_dir() + "/" + what + ".glprogram"; }

template <typename T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
T get(const std::string& in, size_t at) {
  T v;
  std::memcpy(&v, in.data() + at, sizeof v);
  return v;
}

// The program made from the stored binary, or 0. glProgramBinary is the ES 3.0 name of the
// extension's entry point, which the ES 2 context offers when it lists the extension.
GLuint load_program_binary(const char* what, uint64_t key) {
  const ReadResult file = read_file(program_file(what), kMaxProgramFile);
  if (!file.ok()) return 0;
  const std::string& b = file.bytes;
  if (b.size() < kProgramHeader + 4 || std::memcmp(b.data(), kProgramMagic, sizeof kProgramMagic) != 0) return 0;
  const size_t body = b.size() - 4;
  if (get<uint32_t>(b, body) != crc32(std::string_view(b.data(), body))) return 0;
  if (get<uint64_t>(b, 8) != key) return 0;
  const GLenum format = get<uint32_t>(b, 16);
  const uint32_t length = get<uint32_t>(b, 20);
  if (length != body - kProgramHeader) return 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLuint p = glCreateProgram();
  glProgramBinary(p, format, b.data() + kProgramHeader, GLsizei(length));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (glGetError() != GL_NO_ERROR || !ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Written to a temporary file and renamed into place, so a reader sees a whole file or none.
void store_program_binary(GLuint p, const char* what, uint64_t key) {
  GLint length = 0;
  glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH_OES, &length);
  if (length <= 0 || size_t(length) > kMaxProgramFile) return;
  std::string out(kProgramMagic, sizeof kProgramMagic);
  put<uint64_t>(out, key);
  const size_t format_at = out.size();
  put<uint32_t>(out, 0);
  put<uint32_t>(out, uint32_t(length));
  out.resize(kProgramHeader + size_t(length));
  GLenum format = 0;
  GLsizei got = 0;
  glGetProgramBinary(p, length, &got, &format, out.data() + kProgramHeader);
  if (glGetError() != GL_NO_ERROR || got != length) return;
  std::memcpy(out.data() + format_at, &format, 4);
  put<uint32_t>(out, crc32(out));
  std::error_code ec;
  std::filesystem::create_directories(program_cache_dir(), ec);
  const std::string path = program_file(what);
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) std::remove(temp.c_str());
}
#endif

}  // namespace

void set_program_cache_dir(std::string dir) { program_cache_dir() = std::move(dir); }

GLuint make_program(const char* vs_src, const char* fs_src, const char* what) {
#ifndef __EMSCRIPTEN__
  const bool cached = !program_cache_dir().empty() && has_program_binaries();
  const uint64_t key = cached ? program_key(vs_src, fs_src) : 0;
  if (cached)
    if (const GLuint p = load_program_binary(what, key)) {
      log_debug(std::string("GL program '") + what + "' made from its stored binary");
      return p;
    }
#endif
  const GLuint vs = compile(GL_VERTEX_SHADER, vs_src, what);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fs_src, what);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  bind_attributes(p);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetProgramInfoLog(p, sizeof buf - 1, nullptr, buf);
    log_error(std::string("GL program '") + what + "' does not link: " + buf);
    glDeleteProgram(p);
    return 0;
  }
#ifndef __EMSCRIPTEN__
  if (cached) store_program_binary(p, what, key);
#endif
  return p;
}

GLuint make_texture() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

void upload_rgba_premultiplied(GLuint texture, const PixelImage& image) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // An opaque picture (a backdrop, a photo) is its own premultiplied form: no copy needed.
  bool opaque = true;
  for (size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  if (opaque) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return;
  }
  std::vector<uint8_t> px(image.rgba.size());
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned a = image.rgba[i + 3];
    px[i] = uint8_t((image.rgba[i] * a + 127) / 255);
    px[i + 1] = uint8_t((image.rgba[i + 1] * a + 127) / 255);
    px[i + 2] = uint8_t((image.rgba[i + 2] * a + 127) / 255);
    px[i + 3] = uint8_t(a);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
}

namespace {
PictureFileTexture picture_file_texture_fn = nullptr;
}

void set_picture_file_texture(PictureFileTexture fn) { picture_file_texture_fn = fn; }

GLuint picture_file_texture(const std::string& path) {
  return picture_file_texture_fn ? picture_file_texture_fn(path) : 0;
}

void upload_coverage(GLuint texture, int width, int height, const uint8_t* alpha) {
  std::vector<uint8_t> la(size_t(width) * size_t(height) * 2);
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) la[2 * i] = la[2 * i + 1] = alpha[i];
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, width, height, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
}

bool read_framebuffer(int width, int height, PixelImage& out) {
  if (width <= 0 || height <= 0) return false;
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  while (glGetError() != GL_NO_ERROR) {
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows run bottom to top.
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = out.rgba.data() + size_t(y) * row;
    uint8_t* b = out.rgba.data() + size_t(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  return true;
}

}  // namespace lk::gl
