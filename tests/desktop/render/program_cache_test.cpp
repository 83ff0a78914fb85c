// The renderer's program cache on a real GL ES 2 context: linked programs stored as driver
// binaries, and every kind of unusable file answered by compiling from source again.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "host/io/crc32.h"
#include "host/log.h"
#include "host/render/gl/gl_util.h"
#include "host/render/gl/offscreen_gl.h"

namespace lk {
namespace {
namespace fs = std::filesystem;

// a_color is declared but not used in main(), so the tests look up only the other two attributes
// after a reload.
const char* kVs =
    "attribute vec2 a_pos; attribute vec2 a_uv; attribute vec4 a_color; varying vec2 v_uv;\n"
    "uniform vec4 u_proj;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(a_pos * u_proj.xy, 0.0, 1.0); }\n";
const char* kFs =
    "precision mediump float; uniform sampler2D u_tex; varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(u_tex, v_uv); }\n";
// Differs from kFs only in the swizzle, which must be enough for a binary stored for kFs to be
// refused.
const char* kOtherFs =
    "precision mediump float; uniform sampler2D u_tex; varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(u_tex, v_uv).bgra; }\n";

// Returns an empty string when the file cannot be opened.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write_bytes(const fs::path& p, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // complete before the next program is made.
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// One context serves the suite, and each test starts with an empty cache. The cache folder is a
// setting of the gl namespace rather than of an object, so SetUp points it at the test's folder
// and TearDown takes it back.
class ProgramCache : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    context_ = new OffscreenGl;
    std::string why;
    if (!context_->create(16, 16, why)) {
      delete context_;
      context_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no GL ES 2 context; run under xvfb-run or with Mesa EGL";
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ext || !std::strstr(ext, "GL_OES_get_program_binary")) GTEST_SKIP() << "the driver keeps no program binaries";
    // The process id keeps test runs in parallel apart. The folder is removed but not created
    // here, so the first store has to create it.
    dir = fs::temp_directory_path() / ("lk_program_cache_" + std::to_string(getpid()));
    fs::remove_all(dir);
    gl::set_program_cache_dir(dir.string());
  }
  void TearDown() override {
    gl::set_program_cache_dir({});
    std::error_code ec;
    // The error_code form does not throw, so a failed clean-up cannot break the test.
    fs::remove_all(dir, ec);
  }
  // Makes the program and tells whether it came from the stored binary.
  bool make(const char* fs_src, GLuint& program) {
    // The log is the only sign of where the program came from, so it is emptied first; otherwise a
    // message from an earlier call would count for this one.
    clear_log();
    program = gl::make_program(kVs, fs_src, "probe");
    return log_contains("'probe' made from its stored binary");
  }
  fs::path file() const { return dir / "probe.glprogram"; }

  static OffscreenGl* context_;
  fs::path dir;
};
OffscreenGl* ProgramCache::context_ = nullptr;

TEST_F(ProgramCache, StoresALinkedProgramAndMakesTheSameOneFromItNextTime) {
  GLuint compiled = 0, loaded = 0;
  EXPECT_FALSE(make(kFs, compiled));
  ASSERT_NE(compiled, 0u);
  ASSERT_TRUE(fs::exists(file()));
  // The first program is still alive here, so the second has to be a separate object made from the
  // file.
  EXPECT_TRUE(make(kFs, loaded));
  ASSERT_NE(loaded, 0u);
  // The attribute bindings and uniforms survive the round trip.
  EXPECT_EQ(glGetAttribLocation(loaded, "a_pos"), GLint(gl::kPosition));
  EXPECT_EQ(glGetAttribLocation(loaded, "a_uv"), GLint(gl::kTexCoord));
  EXPECT_GE(glGetUniformLocation(loaded, "u_proj"), 0);
  EXPECT_GE(glGetUniformLocation(loaded, "u_tex"), 0);
  glDeleteProgram(compiled);
  glDeleteProgram(loaded);
  // Nothing but the finished file may remain in the folder, such as a temporary left over from
  // writing.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "probe.glprogram");
}

// A file that is cut, damaged, made for other sources, or whose binary the driver refuses is
// not used: the program is compiled, and the file replaced so that the next start uses it.
TEST_F(ProgramCache, AnUnusableFileIsReplacedByACompiledProgram) {
  GLuint p = 0;
  ASSERT_FALSE(make(kFs, p));
  glDeleteProgram(p);
  const std::string good = read_bytes(file());
  // The cases below patch bytes from offset 20 onwards and replace the last four, so the file must
  // be long enough for these not to overlap.
  ASSERT_GT(good.size(), 28u);
  // Puts a matching checksum over the changed bytes in place of the last four. The damage then
  // gets past the checksum and has to be caught by a later check; the flipped byte case leaves the
  // old checksum in place on purpose.
  auto with_crc = [](std::string body) {
    body.resize(body.size() - 4);
    const uint32_t c = crc32(body);
    body.append(reinterpret_cast<const char*>(&c), 4);
    return body;
  };
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* fs_src;
  };
  const Case cases[] = {
      {"empty", [] { return std::string(); }, kFs},
      {"cut", [&] { return good.substr(0, good.size() / 2); }, kFs},
      {"one byte flipped",
       [&] {
         std::string b = good;
         b[b.size() / 2] ^= 0x20;
         return b;
       },
       kFs},
      {"foreign magic",
       [&] {
         std::string b = good;
         b[0] = 'X';
         return with_crc(b);
       },
       kFs},
      {"driver refuses its binary",
       [&] {
         std::string b = good;
         // Overwrites everything from offset 24 up to the checksum and leaves the bytes before it
         // as they were, so the file looks valid until the driver is given the binary.
         for (size_t i = 24; i + 4 < b.size(); ++i) b[i] = char(i);
         return with_crc(b);
       },
       kFs},
      {"length beyond the file",
       [&] {
         std::string b = good;
         b[20] = char(0xff);
         return with_crc(b);
       },
       kFs},
      {"made for other sources", [&] { return good; }, kOtherFs},
  };
  // Each case makes the program twice: the first call must compile despite the bad file, and the
  // second must load, which proves that the first one wrote a good file over it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(file(), c.bytes());
    EXPECT_FALSE(make(c.fs_src, p));
    EXPECT_NE(p, 0u);
    glDeleteProgram(p);
    EXPECT_TRUE(make(c.fs_src, p)) << "the file was replaced";
    glDeleteProgram(p);
    write_bytes(file(), good);
  }
}

TEST_F(ProgramCache, AFolderThatCannotBeMadeLeavesTheProgramCompiled) {
  // SetUp left this path free, so a plain file can take it and the cache folder cannot be created.
  write_bytes(dir, "a file where the folder should be");
  GLuint p = 0;
  EXPECT_FALSE(make(kFs, p));
  EXPECT_NE(p, 0u);
  glDeleteProgram(p);
  // The second call has to compile again, since nothing could be stored by the first.
  EXPECT_FALSE(make(kFs, p));
  glDeleteProgram(p);
  fs::remove(dir);
}

}  // namespace
}  // namespace lk
