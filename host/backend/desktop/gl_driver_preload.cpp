#include "host/backend/desktop/gl_driver_preload.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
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

void GlDriverPreload::start() {
  if (thread_.joinable()) return;
  std::string path = gl_driver_to_preload(std::getenv("LIBGL_DRIVERS_PATH"), std::getenv("__GLX_VENDOR_LIBRARY_NAME"),
                                          gl_library_dir(), is_file);
  if (path.empty()) return;
  // The flags Mesa's loader opens its drivers with; the handle stays open, as the driver will.
  thread_ = std::thread([path = std::move(path)] { dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL); });
}

}  // namespace lk
