// Libraries opened at run time (dlopen) instead of linked: the first of a list of names that
// opens, and its symbols looked up one by one with the first missing one reported.
#pragma once

#include <dlfcn.h>

#include <initializer_list>
#include <string>

namespace lk {

// The handle of the first of `names` that opens (RTLD_NOW | RTLD_LOCAL), or null with `tried`
// holding each failure's reason, separated by "; ".
inline void* open_first_library(std::initializer_list<const char*> names, std::string& tried) {
  for (const char* name : names) {
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* why = dlerror();
    if (!tried.empty()) tried += "; ";
    tried += why ? why : name;
  }
  return nullptr;
}

// Looks `name` up in `handle` into `slot`; when it is missing and `error` is still empty,
// `error` becomes "<library> has no <name>".
template <class F>
bool find_symbol(void* handle, F& slot, const char* name, const char* library, std::string& error) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  if (!slot && error.empty()) error = std::string(library) + " has no " + name;
  return slot != nullptr;
}

}  // namespace lk
