/*
 * Builds the renderer's shader programs and moves pixels to and from textures and the framebuffer.
 * make_program first asks the program store, if one is set, and compiles, links and hands over the
 * result only when the store has nothing. Uploads turn pixels into premultiplied form and leave
 * the given texture bound. Two file-wide pointers, the store and the picture hook, are set from
 * outside and not owned here; the GL calls need a current context on the calling thread.
 */
#include "host/render/gl/gl_util.h"

#include <memory>
#include <string>
#include <vector>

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

// Null means programs are compiled each time; a store must outlive its use here.
ProgramStore* program_store = nullptr;

uint64_t fnv1a(uint64_t h, const char* s) {
  // The cast keeps bytes above 127 from being sign-extended, so the key does not depend on whether
  // char is signed.
  for (; *s; ++s) h = (h ^ uint8_t(*s)) * 0x100000001b3ull;
  return (h ^ 0xff) * 0x100000001b3ull;  // ends each string, so "ab" + "c" differs from "a" + "bc"
}

}  // namespace

void set_program_store(ProgramStore* store) { program_store = store; }

uint64_t program_key(const char* vs_src, const char* fs_src) {
  uint64_t h = 0xcbf29ce484222325ull;
  // Attribute numbers are fixed into a linked program, so they belong to the key: changing one
  // makes older stored programs miss.
  const std::string bindings = "a_pos=" + std::to_string(kPosition) + " a_uv=" + std::to_string(kTexCoord) +
                               " a_color=" + std::to_string(kColor);
  for (const char* s : {vs_src, fs_src, bindings.c_str()}) h = fnv1a(h, s);
  return h;
}

GLuint make_program(const char* vs_src, const char* fs_src, const char* what) {
  const uint64_t key = program_store ? program_key(vs_src, fs_src) : 0;
  if (program_store)
    if (const GLuint kept = program_store->load(key)) return kept;
  const GLuint vs = compile(GL_VERTEX_SHADER, vs_src, what);
  // Both are compiled before either is checked, so one run logs the errors of both.
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fs_src, what);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // A binding takes effect at the next link, so these must come before glLinkProgram.
  glBindAttribLocation(p, kPosition, "a_pos");
  glBindAttribLocation(p, kTexCoord, "a_uv");
  glBindAttribLocation(p, kColor, "a_color");
  glLinkProgram(p);
  // Attached shaders are only marked here; GL frees them when the program goes.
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
  if (program_store) program_store->keep(key, p);
  return p;
}

GLuint make_texture() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // The default minifying filter wants mipmaps; without this the texture would count as
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

void upload_rgba_premultiplied(GLuint texture, const PixelImage& image, bool opaque) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // An opaque picture (a backdrop, a photo) is its own premultiplied form: no copy needed.
  if (!opaque) {
    opaque = true;
    for (size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  }
  if (opaque) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return;
  }
  std::vector<uint8_t> px(image.rgba.size());
  for (size_t i = 0; i + 3 < px.size(); i += 4) premultiply_pixel(&image.rgba[i], &px[i]);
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
  // A plain buffer and pointer loop: the size-optimised web build calls out for every element of
  // a vector it fills, which made an atlas upload cost milliseconds.
  const size_t n = size_t(width) * size_t(height);
  // The buffer starts uninitialised, which is fine because the loop writes each byte.
  std::unique_ptr<uint8_t[]> la(new uint8_t[n * 2]);
  uint8_t* out = la.get();
  for (size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = alpha[i];
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are packed tightly: 3 pixels take 6 bytes, where the default alignment of 4 would expect
  // 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, width, height, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, out);
}

bool read_framebuffer(int width, int height, PixelImage& out) {
  if (width <= 0 || height <= 0) return false;
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  // Clears errors left by earlier calls, so the check after reading tells only of the read.
  while (glGetError() != GL_NO_ERROR) {
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows run bottom to top.
  const size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends inwards; with an odd height the middle row stays put.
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
