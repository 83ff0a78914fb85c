/*
 * Saves linked GL programs as files and turns them back into program objects. load() returns 0
 * whenever a file is absent, foreign, damaged or turned down by the driver, which tells the caller
 * to compile and then pass the result to keep(). Both mix the caller's key with a hash of the
 * driver's name, and use the mixed key for the file name and the header alike. Both need the GL
 * context to be current.
 */
#include "host/backend/desktop/gl_program_store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/io/crc32.h"
#include "host/io/data_dir.h"
#include "host/io/file_read.h"

namespace lk {
namespace {

constexpr char kMagic[8] = {'L', 'K', 'P', 'R', 'O', 'G', '1', '\n'};
// Comes to 28 bytes: the magic at 0, key at 8, format at 16, size at 20, checksum at 24, then the
// binary. decode_program_file uses these offsets as plain numbers, so a change of layout must be
// made in both places.
constexpr size_t kHeader = sizeof kMagic + 8 + 4 + 4 + 4;  // magic, key, format, size, crc
constexpr size_t kMaxBinary = 8u << 20;

// Writes the lowest byte first whatever the machine's byte order: 0x0102 in 4 bytes becomes 02 01
// 00 00.
void put(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}
// Does no bounds check, so the caller must know that at + bytes lies within `in`. The cast to
// uint8_t stops a byte of 0x80 or more from being sign-extended over the higher bits.
uint64_t get(std::string_view in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + size_t(i)])) << (8 * i);
  return v;
}

// The hash ends up in file names, so it must give the same result in every run, which std::hash
// does not promise.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// GL may hold several error flags and glGetError clears one per call, hence the loop. Errors left
// behind would be blamed on the next GL code that checks.
void drain_gl_errors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

std::string encode_program_file(uint64_t key, uint32_t format, std::string_view binary) {
  std::string out(kMagic, sizeof kMagic);
  put(out, key, 8);
  put(out, format, 4);
  put(out, binary.size(), 4);
  put(out, crc32(binary), 4);
  out.append(binary);
  return out;
}

bool decode_program_file(std::string_view file, uint64_t key, uint32_t& format, std::string& binary) {
  // The length test comes first because the get() calls below read fixed header positions.
  // `format` and `binary` are set only once all checks have passed.
  if (file.size() < kHeader || file.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) return false;
  if (get(file, 8, 8) != key) return false;
  const uint64_t size = get(file, 20, 4);
  // The stored size must match what follows the header exactly, so a file cut short or with extra
  // bytes is refused before its checksum is worked out.
  if (size == 0 || size != file.size() - kHeader) return false;
  const std::string_view payload = file.substr(kHeader);
  if (crc32(payload) != uint32_t(get(file, 24, 4))) return false;
  format = uint32_t(get(file, 16, 4));
  binary.assign(payload);
  return true;
}

std::string default_program_store_dir() {
  const std::string base = user_cache_dir("latchkey");
  return base.empty() ? base : base + "/gl-programs";
}

// Either function may resolve to null; load() and keep() each test the one they need and then do
// nothing.
GlProgramStore::GlProgramStore(std::string dir, std::string driver, void* (*get_proc)(const char* name))
    : dir_(std::move(dir)), driver_key_(fnv1a(driver)) {
  program_binary_ = reinterpret_cast<PFNGLPROGRAMBINARYOESPROC>(get_proc("glProgramBinaryOES"));
  get_program_binary_ = reinterpret_cast<PFNGLGETPROGRAMBINARYOESPROC>(get_proc("glGetProgramBinaryOES"));
}

bool GlProgramStore::supported() {
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!ext || !std::strstr(ext, "GL_OES_get_program_binary")) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
  drain_gl_errors();
  return formats > 0;
}

// Multiplying by an odd number modulo 2^64 loses nothing, so for one driver two different keys
// always give two different file keys.
uint64_t GlProgramStore::file_key(uint64_t key) const { return (key ^ driver_key_) * 0x100000001b3ull; }

std::string GlProgramStore::path(uint64_t key) const {
  // 16 hex digits, ".bin" and the final zero take 21 bytes, which fits.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(file_key(key)));
  return dir_ + "/" + name;
}

GLuint GlProgramStore::load(uint64_t key) {
  if (dir_.empty() || !program_binary_) return 0;
  const ReadResult file = read_file(path(key), kMaxBinary + kHeader);
  uint32_t format = 0;
  std::string binary;
  if (!file.ok() || !decode_program_file(file.bytes, file_key(key), format, binary)) return 0;
  const GLuint p = glCreateProgram();
  program_binary_(p, format, binary.data(), GLint(binary.size()));
  // A driver may refuse a binary it wrote itself, for example after an update, so the link status
  // decides, not the checks on the file.
  GLint linked = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &linked);
  drain_gl_errors();  // a driver that turned the binary down may have flagged an error too
  if (linked) return p;
  glDeleteProgram(p);
  return 0;
}

void GlProgramStore::keep(uint64_t key, GLuint program) {
  if (dir_.empty() || !get_program_binary_) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
  // The same limit as in load(), so what is kept here can also be read back.
  if (length <= 0 || size_t(length) > kMaxBinary) {
    drain_gl_errors();
    return;
  }
  std::string binary(size_t(length), '\0');
  GLsizei written = 0;
  GLenum format = 0;
  get_program_binary_(program, length, &written, &format, binary.data());
  drain_gl_errors();
  if (written <= 0 || written > length) return;
  // The driver may write less than it announced; the unused tail must not reach the file, where it
  // would count as part of the binary.
  binary.resize(size_t(written));
  // A cache: written whole under a temporary name, then renamed; no flush, as a lost or torn
  // file is only passed over (its checksum fails) and the program compiled again.
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  const std::string to = path(key);
  // The process id keeps two running copies from writing to the same temporary file. It lies in
  // the same folder as the target, so the rename stays within one file system and replaces an
  // older file in one step.
  const std::string tmp = to + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;
  const std::string bytes = encode_program_file(file_key(key), format, binary);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed on every path and late write errors are noticed;
  // the rename runs only if writing and closing both worked. Otherwise the temporary file is
  // removed.
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), to.c_str()) != 0) std::remove(tmp.c_str());
}

}  // namespace lk
