/*
 * Opens the OpenAL shared library and fills a table of its functions, for builds other than
 * Emscripten. The outcome lives in one static object: load() does the work on its first call and
 * afterwards repeats the stored result, while loaded() only reads it.
 */
#include "host/audio/openal/openal_library.h"

#ifndef __EMSCRIPTEN__
#include "host/io/shared_library.h"

namespace lk::openal {
namespace {

struct Library {
  bool tried = false;
  bool ok = false;
  std::string error;
  Api api;
};

Library& library() {
  static Library lib;
  return lib;
}

}  // namespace

const Api* load(std::string* error) {
  Library& lib = library();
  if (!lib.tried) {
    // Marked before opening, so a failed attempt is not repeated; later calls hand out the stored
    // error text.
    lib.tried = true;
    // Never closed: the sound library keeps threads and global state until the process ends.
    std::string tried;
    void* h = open_first_library({"libopenal.so.1", "libopenal.so"}, tried);
    if (!h) {
      lib.error = "OpenAL cannot be opened (" + tried + ")";
    } else {
      Api& a = lib.api;
      std::string& e = lib.error;
#define LK_FIND(name) find_symbol(h, a.name, #name, "OpenAL", e)
      // The single & does not short-circuit, so each entry point is looked up even after one is
      // missing. One failure leaves ok false, and the partly filled table is then never handed
      // out.
      lib.ok = LK_FIND(alcOpenDevice) & LK_FIND(alcCloseDevice) & LK_FIND(alcCreateContext) &
               LK_FIND(alcDestroyContext) & LK_FIND(alcMakeContextCurrent) & LK_FIND(alGetError) &
               LK_FIND(alGenBuffers) & LK_FIND(alDeleteBuffers) & LK_FIND(alBufferData) & LK_FIND(alGenSources) &
               LK_FIND(alDeleteSources) & LK_FIND(alSourcei) & LK_FIND(alSourcef) & LK_FIND(alGetSourcei) &
               LK_FIND(alSourcePlay) & LK_FIND(alSourcePause) & LK_FIND(alSourceStop) & LK_FIND(alSourceRewind);
#undef LK_FIND
    }
  }
  if (!lib.ok && error) *error = lib.error;
  return lib.ok ? &lib.api : nullptr;
}

const Api* loaded() {
  const Library& lib = library();
  return lib.ok ? &lib.api : nullptr;
}

}  // namespace lk::openal
#endif
