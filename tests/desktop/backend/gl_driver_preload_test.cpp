// Which GL driver the desktop start loads ahead: the file the GL library would open (its own
// folder's dri/, or the folders of LIBGL_DRIVERS_PATH instead), and none where another vendor's
// GL is asked for or installed, or the file is missing. A wrong guess costs memory, never
// correctness, so "none" is the answer whenever in doubt. The GLX libraries (SDL's GL library and
// Mesa's vendor library of it) come first only where SDL will draw through X11.
#include "host/backend/desktop/gl_driver_preload.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lk {
namespace {

std::set<std::string> g_files;
bool fake_exists(const std::string& path) { return g_files.count(path) > 0; }

TEST(GlDriverPreload, PicksTheFileTheGlLibraryWouldOpen) {
  const std::string lib = "/usr/lib/x86_64-linux-gnu";
  const std::string driver = lib + "/dri/swrast_dri.so";
  struct Case {
    const char* what;
    std::set<std::string> files;
    const char* drivers_path;
    const char* vendor;
    std::string gl_dir;
    std::string want;
  };
  const Case cases[] = {
      {"beside the GL library", {driver}, nullptr, nullptr, lib, driver},
      {"vendor asked for is mesa", {driver}, nullptr, "mesa", lib, driver},
      {"empty settings are unset", {driver}, "", "", lib, driver},
      {"no driver installed", {}, nullptr, nullptr, lib, ""},
      {"another vendor asked for", {driver}, nullptr, "nvidia", lib, ""},
      {"another vendor's GL installed", {driver, lib + "/libGLX_nvidia.so.0"}, nullptr, nullptr, lib, ""},
      {"GL library's folder unknown", {driver}, nullptr, nullptr, "", ""},
      {"LIBGL_DRIVERS_PATH first folder",
       {"/opt/a/swrast_dri.so", driver},
       "/opt/a:/opt/b",
       nullptr,
       lib,
       "/opt/a/swrast_dri.so"},
      {"LIBGL_DRIVERS_PATH later folder",
       {"/opt/b/swrast_dri.so"},
       "/opt/a::/opt/b",
       nullptr,
       lib,
       "/opt/b/swrast_dri.so"},
      {"LIBGL_DRIVERS_PATH replaces the own folder", {driver}, "/opt/a", nullptr, lib, ""},
  };
  for (const Case& c : cases) {
    g_files = c.files;
    EXPECT_EQ(gl_driver_to_preload(c.drivers_path, c.vendor, c.gl_dir, fake_exists), c.want) << c.what;
  }
  g_files.clear();
}

TEST(GlDriverPreload, GlxOnlyForAnX11Display) {
  struct Case {
    const char* display;
    const char* video_driver;
    bool glx;
  };
  const Case cases[] = {
      {":0", nullptr, true},    {":0", "", true},          {":0", "x11", true},  {":1", "X11", true},
      {":0", "wayland", false}, {nullptr, nullptr, false}, {"", nullptr, false}, {nullptr, "x11", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(preload_glx(c.display, c.video_driver), c.glx)
        << (c.display ? c.display : "(no display)") << " " << (c.video_driver ? c.video_driver : "(unset)");
}

// Start and finish in any order and number: a program that never opens a window still ends cleanly.
TEST(GlDriverPreload, FinishWithoutStartAndTwice) {
  GlDriverPreload none;
  none.finish();
  GlDriverPreload twice;
  twice.start();
  twice.start();
  twice.finish();
  twice.finish();
}

}  // namespace
}  // namespace lk
