// The desktop loop in-process, in a real window (needs a display; the test suite runs under
// Xvfb in CI): frames run with the drawable size as viewport, a capture requested by game code
// comes back inside a later frame with a texture of the frame's size, and Platform::quit()
// ends the loop cleanly. The cursor follows the scene's request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/backend/desktop/desktop_app.h"
#include "host/backend/desktop/desktop_cursor.h"
#include "host/backend/desktop/desktop_platform.h"
#include "host/scene/resources.h"
#include "host/scene/scene.h"
#include "host/services/screen_capture.h"

namespace lk {
namespace {

class CaptureThenQuit : public Behaviour {
 public:
  int frames = 0, heard = 0, heard_in_frame = -1;
  int viewport_w = 0, viewport_h = 0;
  CaptureTexture texture;

  void on_frame() override {
    ++frames;
    viewport_w = scene().viewport().width;
    viewport_h = scene().viewport().height;
    ScreenCapture* cap = scene().platform()->screenshots();
    if (frames == 2 && cap) {
      listener_ = cap->add_capture_end_listener([this, cap] {
        ++heard;
        heard_in_frame = frames;
        texture = cap->texture();
        cap->remove_capture_end_listener(listener_);
      });
      cap->request_capture();
    }
    if (heard && frames >= heard_in_frame + 1) scene().platform()->quit();
    if (frames > 300) scene().platform()->quit();  // a loop that never hears back must still end
  }

 private:
  ScreenCapture::ListenerId listener_ = 0;
};

// A small unpaced window that goes on when other tests' windows on the same display take the
// focus.
DesktopConfig test_window(int width, int height) {
  DesktopConfig config;
  config.width = width;
  config.height = height;
  config.vsync = false;
  config.pause_in_background = false;
  return config;
}

TEST(DesktopAppLoop, CaptureComesBackInALaterFrameAndQuitEndsTheLoop) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  DesktopPlatform platform;
  DesktopApp app(platform);
  ASSERT_TRUE(app.open(test_window(320, 200)));

  Scene scene(&platform);
  SceneNode& box = scene.root().add_child("box");
  Sprite& s = box.add_sprite();
  s.shape.kind = ShapeKind::Rect;
  s.size = {100, 100};
  auto& probe = box.add<CaptureThenQuit>();

  EXPECT_EQ(app.run(scene), 0);
  EXPECT_EQ(probe.heard, 1);
  EXPECT_EQ(probe.heard_in_frame, 2) << "the capture asked for in frame 2 is heard before frame 3's updates";
  EXPECT_LT(probe.frames, 300);
  EXPECT_GT(probe.viewport_w, 0);
  EXPECT_NE(probe.texture.id, 0u);
  EXPECT_EQ(probe.texture.width, probe.viewport_w);
  EXPECT_EQ(probe.texture.height, probe.viewport_h);
  EXPECT_EQ(platform.screenshots(), nullptr) << "the capture service does not outlive the loop";
}

}  // namespace
}  // namespace lk

namespace lk {
namespace {

class CountFrames : public Behaviour {
 public:
  int first_frames = 0, frames = 0;
  void on_first_frame() override { ++first_frames; }
  void on_frame() override { ++frames; }
};

// A first frame stepped ahead of the loop (while the window opens) is drawn as the loop's first
// frame, not stepped again: two frames of the loop are two game steps.
TEST(DesktopAppLoop, AFirstFrameSteppedAheadIsNotSteppedAgain) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  DesktopPlatform platform;
  DesktopApp app(platform);
  Scene scene(&platform);
  auto& probe = scene.root().add_child("probe").add<CountFrames>();
  app.step_first_frame(scene);
  EXPECT_EQ(probe.frames, 1);
  EXPECT_EQ(probe.first_frames, 1);
  DesktopConfig config = test_window(160, 100);
  config.frames = 2;
  ASSERT_TRUE(app.open(config));
  EXPECT_EQ(app.run(scene), 0);
  EXPECT_EQ(probe.frames, 2);
  EXPECT_EQ(probe.first_frames, 1);
  EXPECT_NEAR(scene.clock().unscaled_time, 2 / 60.0, 0.2) << "two steps, the first of a sixtieth";
}

class QuitAtOnce : public Behaviour {
 public:
  void on_frame() override { scene().platform()->quit(); }
};

// A screenshot run that ends before its frame (a quit, the window closed) says it failed.
TEST(DesktopAppLoop, AScreenshotRunEndedEarlyFails) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  DesktopPlatform platform;
  DesktopApp app(platform);
  DesktopConfig config = test_window(160, 100);
  config.frames = 50;
  config.screenshot = ::testing::TempDir() + "/latchkey_early_quit.png";
  ASSERT_TRUE(app.open(config));
  Scene scene(&platform);
  scene.root().add_child("probe").add<QuitAtOnce>();
  EXPECT_EQ(app.run(scene), 1);
}

TEST(DesktopCursorTest, PictureCursorsAndFallbackToTheSystemArrow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const std::string dir = ::testing::TempDir();
  PixelImage arrow;
  arrow.width = arrow.height = 16;
  arrow.rgba.assign(16 * 16 * 4, 255);
  ASSERT_TRUE(write_png_file(dir + "/cursor.png", arrow));
  Resources res;
  res.base_dir = dir;
  PictureInfo pic;
  pic.name = "hand";
  pic.file = "cursor.png";
  res.add_picture(pic);

  {
    DesktopCursor cursor;
    cursor.update({"hand", {40, -3}}, res);  // hot spot outside the picture is clamped, not refused
    SDL_Cursor* made = SDL_GetCursor();
    EXPECT_NE(made, SDL_GetDefaultCursor());
    cursor.update({"hand", {40, -3}}, res);  // same request: nothing rebuilt
    EXPECT_EQ(SDL_GetCursor(), made);
    cursor.update({}, res);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    cursor.update({"no_such_picture", {}}, res);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    cursor.update({"hand", {0, 0}}, res);
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
  }
  EXPECT_EQ(make_color_cursor(PixelImage{}, {0, 0}), nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace lk
