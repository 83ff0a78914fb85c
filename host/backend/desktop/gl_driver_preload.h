// Loads the system's Mesa GL driver on a thread of its own while SDL starts its video system.
// The driver (with the LLVM it links) is the largest library the window's GL context needs, and
// linking it takes about as long as SDL's start, which opens no library meanwhile; the context
// then finds it loaded. The same files the GL library would open, with the same flags, so
// nothing extra stays in memory: on an X11 display also the GL library and Mesa's vendor
// library of it, which SDL and the GL library open first. Skipped when another vendor's GL is
// installed or asked for.
#pragma once

#include <string>
#include <thread>

namespace lk {

// The driver file to load ahead, or "" for none: `drivers_path` is LIBGL_DRIVERS_PATH (folders
// searched in order instead of the GL library's own), `vendor` __GLX_VENDOR_LIBRARY_NAME,
// `gl_library_dir` the folder of the GL library in use; `exists` tells whether a file is there.
std::string gl_driver_to_preload(const char* drivers_path, const char* vendor, const std::string& gl_library_dir,
                                 bool (*exists)(const std::string& path));

// Whether the window's GL comes through GLX (SDL on X11): `display` is DISPLAY, `video_driver`
// SDL_VIDEODRIVER.
bool preload_glx(const char* display, const char* video_driver);

class GlDriverPreload {
 public:
  ~GlDriverPreload() { finish(); }
  // Starts loading the driver, if there is one to load. Logs nothing (SDL may be starting).
  void start();
  // Waits until it is loaded: before the first GL context, which would wait for it anyway.
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace lk
