// Program binaries kept between runs: the file names its program and driver and is checked
// whole, so only an intact file of the same program and driver is used; on a real GL context a
// renderer whose program came from a kept binary draws what a compiled one draws, and a damaged
// file falls back to compiling (and is written again).
#include <SDL.h>
#include <gtest/gtest.h>
#if __has_include(<EGL/egl.h>)
#include <EGL/egl.h>
#define LK_TEST_EGL 1
#endif

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "host/backend/desktop/gl_program_store.h"
#include "host/io/file_read.h"
#include "host/render/gl/gles2_renderer.h"
#include "host/render/gl/offscreen_gl.h"
#include "host/scene/scene.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

TEST(GlProgramFile, OnlyAnIntactFileOfTheSameKeyIsRead) {
  const std::string good = encode_program_file(42, 7, "binary bytes");
  struct Case {
    const char* what;
    std::string file;
    uint64_t key;
    bool ok;
  };
  std::string flipped = good;
  flipped.back() ^= 1;
  std::string longer = good + "x";
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  const Case cases[] = {
      {"intact", good, 42, true},
      {"another program or driver", good, 43, false},
      {"payload changed", flipped, 42, false},
      {"cut short", good.substr(0, good.size() - 1), 42, false},
      {"header only", good.substr(0, good.size() - 12), 42, false},
      {"longer than written", longer, 42, false},
      {"not a program file", bad_magic, 42, false},
      {"empty", "", 42, false},
      {"empty binary", encode_program_file(42, 7, ""), 42, false},
  };
  for (const Case& c : cases) {
    uint32_t format = 0;
    std::string binary;
    EXPECT_EQ(decode_program_file(c.file, c.key, format, binary), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(format, 7u) << c.what;
      EXPECT_EQ(binary, "binary bytes") << c.what;
    }
  }
}

void* resolve(const char* name) {
  if (void* p = SDL_GL_GetProcAddress(name)) return p;
#ifdef LK_TEST_EGL
  return reinterpret_cast<void*>(eglGetProcAddress(name));
#else
  return nullptr;
#endif
}

// The colour at the frame's centre after drawing one opaque rectangle over all of it.
uint32_t centre_after_one_rect(Scene& scene) {
  Gles2Renderer renderer;
  if (!renderer.init(scene)) return 0;
  renderer.render(scene, {64, 64});
  PixelImage img;
  if (!renderer.read_pixels(img)) return 0;
  uint32_t px = 0;
  std::memcpy(&px, &img.rgba[(32 * 64 + 32) * 4], 4);
  return px;
}

// Counts what the renderer asks of the store.
struct Recording : gl::ProgramStore {
  explicit Recording(GlProgramStore& s) : store(s) {}
  GLuint load(uint64_t key) override {
    const GLuint p = store.load(key);
    ++(p ? hits : misses);
    return p;
  }
  void keep(uint64_t key, GLuint program) override {
    ++kept;
    store.keep(key, program);
  }
  GlProgramStore& store;
  int hits = 0, misses = 0, kept = 0;
};

TEST(GlProgramStore, KeptProgramsDrawLikeCompiledOnes) {
  OffscreenGl context;
  std::string why;
  if (!context.create(64, 64, why)) GTEST_SKIP() << "no GL ES 2 context (" << why << ")";
  if (!GlProgramStore::supported()) GTEST_SKIP() << "the driver keeps no program binaries";
  const fs::path dir = fs::path(::testing::TempDir()) / ("lk_program_store_" + std::to_string(::getpid()));
  fs::remove_all(dir);

  Scene scene;
  scene.viewport().width = 64;
  scene.viewport().height = 64;
  scene.viewport().reference = {64, 64};
  Sprite& s = scene.root().add_child("fill").add_sprite();
  s.shape.kind = ShapeKind::Rect;
  s.size = {80, 80};
  s.color = {0.2f, 0.6f, 0.4f, 1};

  const uint32_t compiled = centre_after_one_rect(scene);
  ASSERT_NE(compiled, 0u);

  GlProgramStore store(dir.string(), "test driver\n", resolve);
  Recording rec(store);
  gl::set_program_store(&rec);
  EXPECT_EQ(centre_after_one_rect(scene), compiled);
  EXPECT_EQ(rec.misses, 1);
  EXPECT_EQ(rec.kept, 1) << "compiled, then kept";
  ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  const fs::path file = fs::directory_iterator(dir)->path();

  EXPECT_EQ(centre_after_one_rect(scene), compiled) << "drawn with the kept binary";
  EXPECT_EQ(rec.hits, 1);
  EXPECT_EQ(rec.kept, 1);

  // A file of another driver, or a damaged one, is passed over: the program is compiled and the
  // file written again.
  GlProgramStore other(dir.string(), "another driver\n", resolve);
  Recording rec_other(other);
  gl::set_program_store(&rec_other);
  EXPECT_EQ(centre_after_one_rect(scene), compiled);
  EXPECT_EQ(rec_other.misses, 1);

  std::string bytes = read_file(file.string()).bytes;
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() / 2] ^= 0x40;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  gl::set_program_store(&rec);
  EXPECT_EQ(centre_after_one_rect(scene), compiled);
  EXPECT_EQ(rec.misses, 2);
  EXPECT_EQ(rec.kept, 2) << "compiled and written again";
  EXPECT_EQ(centre_after_one_rect(scene), compiled);
  EXPECT_EQ(rec.hits, 2);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  gl::set_program_store(nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lk
