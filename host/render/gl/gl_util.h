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
// With a program cache set, a program linked before by the same driver is made from its stored
// binary instead, and a newly linked one is stored.
GLuint make_program(const char* vertex_source, const char* fragment_source, const char* what);

// The folder of linked programs kept as driver binaries (GL_OES_get_program_binary), one file
// per program name; empty: none. A start that links from binaries skips the driver's shader
// compiler, which is the largest part of its first-frame memory on a software renderer (about
// 8 MB with Mesa) and some milliseconds. A file that does not match the sources, the driver or
// its own checksum, or that the driver refuses, is replaced after compiling from source.
// Ignored where the context has no program binaries (WebGL).
void set_program_cache_dir(std::string dir);

// A texture with linear filtering and clamped edges (any size in GL ES 2 without mipmaps).
GLuint make_texture();
// Uploads straight-alpha RGBA8 pixels as premultiplied RGBA (the renderer blends premultiplied).
void upload_rgba_premultiplied(GLuint texture, const PixelImage& image);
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
