#include "host/audio/openal/openal_library.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>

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

template <class F>
bool find(void* handle, F& slot, const char* name, std::string& error) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  if (!slot && error.empty()) error = std::string("OpenAL has no ") + name;
  return slot != nullptr;
}

}  // namespace

const Api* load(std::string* error) {
  Library& lib = library();
  if (!lib.tried) {
    lib.tried = true;
    // Never closed: the sound library keeps threads and global state until the process ends.
    void* h = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!h) h = dlopen("libopenal.so", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = dlerror();
      lib.error = std::string("OpenAL cannot be opened (") + (why ? why : "libopenal.so.1") + ")";
    } else {
      Api& a = lib.api;
      std::string& e = lib.error;
#define LK_FIND(name) find(h, a.name, #name, e)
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
