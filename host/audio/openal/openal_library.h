// OpenAL's entry points. On the desktop the library is opened with dlopen when the sound device
// is first opened, so a program start does not load it (and the sound servers' client libraries
// it pulls in) before the first frame; the web build calls Emscripten's OpenAL directly. The
// system headers give the types only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace lk::openal {

#ifndef __EMSCRIPTEN__
struct Api {
  decltype(&::alcOpenDevice) alcOpenDevice = nullptr;
  decltype(&::alcCloseDevice) alcCloseDevice = nullptr;
  decltype(&::alcCreateContext) alcCreateContext = nullptr;
  decltype(&::alcDestroyContext) alcDestroyContext = nullptr;
  decltype(&::alcMakeContextCurrent) alcMakeContextCurrent = nullptr;
  decltype(&::alGetError) alGetError = nullptr;
  decltype(&::alGenBuffers) alGenBuffers = nullptr;
  decltype(&::alDeleteBuffers) alDeleteBuffers = nullptr;
  decltype(&::alBufferData) alBufferData = nullptr;
  decltype(&::alGenSources) alGenSources = nullptr;
  decltype(&::alDeleteSources) alDeleteSources = nullptr;
  decltype(&::alSourcei) alSourcei = nullptr;
  decltype(&::alSourcef) alSourcef = nullptr;
  decltype(&::alGetSourcei) alGetSourcei = nullptr;
  decltype(&::alSourcePlay) alSourcePlay = nullptr;
  decltype(&::alSourcePause) alSourcePause = nullptr;
  decltype(&::alSourceStop) alSourceStop = nullptr;
  decltype(&::alSourceRewind) alSourceRewind = nullptr;
};

// Opens the library once (main thread); nullptr with `error` set when it or an entry point is
// missing. Later calls return the same result.
const Api* load(std::string* error = nullptr);
// The entry points after a successful load(), else nullptr.
const Api* loaded();
#endif

}  // namespace lk::openal

// AL(alSourcePlay)(source): the entry point of the opened library on the desktop, the function
// itself on the web. Only valid once load() succeeded (every call in OpenAlAudio comes after
// its device opened).
#ifdef __EMSCRIPTEN__
#define AL(name) ::name
#else
#define AL(name) ::lk::openal::loaded()->name
#endif
