#include "host/backend/desktop/gl_driver_preload.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace lk {
namespace {

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the library that holds the GL ES entry points this program calls.
std::string gl_library_dir() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&glClear), &info) || !info.dli_fname) return {};
  const char* slash = std::strrchr(info.dli_fname, '/');
  return slash ? std::string(info.dli_fname, size_t(slash - info.dli_fname)) : std::string();
}

}  // namespace

std::string gl_driver_to_preload(const char* drivers_path, const char* vendor, const std::string& gl_library_dir,
                                 bool (*exists)(const std::string& path)) {
  if (vendor && *vendor && std::strcmp(vendor, "mesa") != 0) return {};
  if (gl_library_dir.empty() || exists(gl_library_dir + "/libGLX_nvidia.so.0")) return {};
  // Mesa's drivers are one library under several names; the software one is always among them.
  // The GL library looks in the folders of LIBGL_DRIVERS_PATH when it is set, else in its own.
  constexpr const char* kDriver = "/swrast_dri.so";
  if (drivers_path && *drivers_path) {
    for (const char* at = drivers_path;;) {
      const char* end = std::strchr(at, ':');
      const std::string dir = end ? std::string(at, size_t(end - at)) : std::string(at);
      if (!dir.empty() && exists(dir + kDriver)) return dir + kDriver;
      if (!end) return {};
      at = end + 1;
    }
  }
  const std::string path = gl_library_dir + "/dri" + kDriver;
  return exists(path) ? path : std::string();
}

bool preload_glx(const char* display, const char* video_driver) {
  if (!display || !*display) return false;
  return !video_driver || !*video_driver || strcasecmp(video_driver, "x11") == 0;
}

void GlDriverPreload::start() {
  if (thread_.joinable()) return;
  std::string path = gl_driver_to_preload(std::getenv("LIBGL_DRIVERS_PATH"), std::getenv("__GLX_VENDOR_LIBRARY_NAME"),
                                          gl_library_dir(), is_file);
  if (path.empty()) return;
  const bool glx = preload_glx(std::getenv("DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
  // The flags SDL opens the GL library with, and Mesa's loader its drivers; the handles stay
  // open, as the libraries will.
  thread_ = std::thread([path = std::move(path), glx] {
    if (glx) {
      dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
      dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    }
    dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  });
}

}  // namespace lk
