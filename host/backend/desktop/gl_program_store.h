// Linked GL programs kept between runs as the driver's own binaries (GL_OES_get_program_binary),
// one file per program in a cache folder, so a start links the renderer's program from its
// binary instead of compiling GLSL (with a software driver, compiling is most of the renderer's
// set-up). A file names its program (sources and bindings) and the driver it came from, and
// carries a checksum: a file of another program or driver, or a damaged one, is passed over and
// the program compiled and kept again. Files are written whole under a temporary name and then
// renamed; losing one only costs a compile.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/render/gl/gl_util.h"

namespace lk {

// The bytes of a program file, and the binary back from them (false: not this program's, or
// damaged). `key` names program and driver.
std::string encode_program_file(uint64_t key, uint32_t format, std::string_view binary);
bool decode_program_file(std::string_view file, uint64_t key, uint32_t& format, std::string& binary);

// The user's cache folder for these files ($XDG_CACHE_HOME or ~/.cache, then latchkey/gl-programs),
// or "" when neither is known.
std::string default_program_store_dir();

class GlProgramStore : public gl::ProgramStore {
 public:
  // For the current GL context, which must offer the extension; `get_proc` resolves its two
  // functions. `driver` names the driver (vendor, renderer, version).
  GlProgramStore(std::string dir, std::string driver, void* (*get_proc)(const char* name));
  // Whether the current GL ES context offers program binaries in any format.
  static bool supported();

  GLuint load(uint64_t key) override;
  void keep(uint64_t key, GLuint program) override;

 private:
  std::string path(uint64_t key) const;
  uint64_t file_key(uint64_t key) const;

  std::string dir_;
  uint64_t driver_key_ = 0;
  PFNGLPROGRAMBINARYOESPROC program_binary_ = nullptr;
  PFNGLGETPROGRAMBINARYOESPROC get_program_binary_ = nullptr;
};

}  // namespace lk
