// Small GL ES 2 / WebGL 1 helpers shared by the renderer, its tests and benchmarks.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "host/render/renderer.h"

namespace lk::gl {

// Attribute locations every program of the renderer binds before linking.
enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

// Compiles and links a program (attributes bound as above); 0 with the log written on failure.
// With a program store set, a program it kept from an earlier run is taken instead of compiling,
// and a compiled one is handed to it.
GLuint make_program(const char* vertex_source, const char* fragment_source, const char* what);

// Where a platform keeps linked programs between runs (the desktop: program binaries in the
// user's cache folder). `key` names the sources and the attribute bindings. load() returns a
// linked program or 0; keep() is given each program compiled for lack of one.
struct ProgramStore {
  virtual ~ProgramStore() = default;
  virtual GLuint load(uint64_t key) = 0;
  virtual void keep(uint64_t key, GLuint program) = 0;
};
void set_program_store(ProgramStore* store);
// The key make_program gives the store for these sources (FNV-1a over them and the bindings).
uint64_t program_key(const char* vertex_source, const char* fragment_source);

// A texture with linear filtering and clamped edges (any size in GL ES 2 without mipmaps).
GLuint make_texture();
// One straight-alpha RGBA8 pixel as premultiplied RGBA8 (rounded).
inline void premultiply_pixel(const uint8_t* in, uint8_t* out) {
  const unsigned a = in[3];
  out[0] = uint8_t((in[0] * a + 127) / 255);
  out[1] = uint8_t((in[1] * a + 127) / 255);
  out[2] = uint8_t((in[2] * a + 127) / 255);
  out[3] = uint8_t(a);
}
// Uploads straight-alpha RGBA8 pixels as premultiplied RGBA (the renderer blends premultiplied).
// `opaque`: the caller has seen that every alpha is 255, so the pixels are not looked through again.
void upload_rgba_premultiplied(GLuint texture, const PixelImage& image, bool opaque = false);
// Uploads alpha coverage as premultiplied white (luminance = alpha = coverage).
void upload_coverage(GLuint texture, int width, int height, const uint8_t* alpha);

// A platform's own texture for a packaged picture file, made ahead of the renderer's first use of
// it (the web page has the browser decode the first frame's pictures in parallel); 0 when it has
// none and the renderer decodes the file itself.
using PictureFileTexture = GLuint (*)(const std::string& path);
void set_picture_file_texture(PictureFileTexture fn);
GLuint picture_file_texture(const std::string& path);

// Reads the bound framebuffer into `out` (rows top to bottom).
bool read_framebuffer(int width, int height, PixelImage& out);

}  // namespace lk::gl
