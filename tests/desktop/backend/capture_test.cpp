#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/backend/desktop/desktop_app.h"
#include "host/backend/desktop/desktop_capture.h"
#include "host/io/image/image_decode.h"
#include "host/scene/scene.h"
#include "host/services/screen_capture.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Red grows with x and green with y, so a flip or swapped axes change the bytes. With w = 64, x =
// 0 gives 0 and x = 63 gives 63 * 255 / 63 = 255. The max(1, ...) keeps a picture one pixel wide
// or high from dividing by zero.
PixelImage gradient(int w, int h) {
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(x * 255 / std::max(1, w - 1));
      p[1] = uint8_t(y * 255 / std::max(1, h - 1));
      p[2] = 77;
      p[3] = 255;
    }
  return img;
}

// A capture whose frame is a fixed picture, with a public way to finish a capture.
class FixedCapture : public ScreenCapture {
 public:
  // Tests assign this directly, and may leave its pixel count at odds with its size to stand for a
  // broken frame.
  PixelImage frame;
  bool has_frame = true;
  // Asking ends nothing here: listeners wait until the test calls finish().
  void request_capture() override { ++requests; }
  CaptureTexture texture() const override { return {}; }
  bool read_frame(PixelImage& out) override {
    if (!has_frame) return false;
    out = frame;
    return true;
  }
  // Runs the listeners before it returns, so a test can check what was heard on the next line.
  void finish() { notify_capture_end(); }
  int requests = 0;
};

// A renderer that only counts what the capture asks of it.
class CountingRenderer : public Renderer {
 public:
  // Set to 0 by a test to play a failed copy.
  uint32_t next_texture = 42;
  int captures = 0, renders = 0;
  bool init(Scene&) override { return true; }
  void render(Scene&, const RenderTarget&) override { ++renders; }
  // The size is filled in even when the id is 0, so a caller has to judge failure by the id alone.
  uint32_t capture_to_texture(int& w, int& h) override {
    ++captures;
    w = 320;
    h = 180;
    return next_texture;
  }
  // 4x2 differs from the 320x180 render target, so a width of 4 proves that the pixels came
  // through this call.
  bool read_pixels(PixelImage& out) override {
    out = gradient(4, 2);
    return true;
  }
  uint32_t upload_texture(const PixelImage&) override { return 0; }
  void release_texture(uint32_t) override {}
};

// The process id keeps parallel runs apart, and clearing first drops what an earlier process with
// the same id left. Callers rely on the folder being empty at the start.
fs::path temp_dir(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// The first round runs a, skips b, which a removed, and still reaches c. The listener added during
// the round waits for the second one, which hears c and then "late".
TEST(ScreenCapture, ListenersMayRemoveThemselvesAndOthersWhileNotified) {
  FixedCapture cap;
  std::vector<std::string> heard;
  // Declared ahead of the lambdas, which hold them by reference: each id is known only once its
  // add call returns, and is read later, during finish().
  ScreenCapture::ListenerId a = 0, b = 0, c = 0;
  a = cap.add_capture_end_listener([&] {
    heard.push_back("a");
    EXPECT_TRUE(cap.remove_capture_end_listener(a));  // one-shot, as the room snapshot uses it
    // The closure goes on using its captures after removing itself, so the capture has to keep a
    // running listener alive until it returns.
    EXPECT_TRUE(cap.remove_capture_end_listener(b));  // b must not run in this round
    cap.add_capture_end_listener([&] { heard.push_back("late"); });
  });
  b = cap.add_capture_end_listener([&] { heard.push_back("b"); });
  c = cap.add_capture_end_listener([&] { heard.push_back("c"); });
  cap.finish();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));
  heard.clear();
  cap.finish();
  EXPECT_EQ(heard, (std::vector<std::string>{"c", "late"}));
  EXPECT_FALSE(cap.remove_capture_end_listener(a));
  EXPECT_TRUE(cap.remove_capture_end_listener(c));
  EXPECT_EQ(cap.listener_count(), 1u);
}

// Were a listener left behind on each pass, the count would be 1 + 2 + ... + 100 = 5050 calls
// instead of 100.
TEST(ScreenCapture, OneShotListenersDoNotPileUpOverManyCaptures) {
  FixedCapture cap;
  int heard = 0;
  for (int frame = 0; frame < 100; ++frame) {
    // The listener needs its own id, which exists only after it is added. The shared pointer,
    // captured by value, lets the id be filled in afterwards.
    auto id = std::make_shared<ScreenCapture::ListenerId>();
    *id = cap.add_capture_end_listener([&cap, &heard, id] {
      ++heard;
      cap.remove_capture_end_listener(*id);
    });
    cap.request_capture();
    cap.finish();
  }
  EXPECT_EQ(heard, 100);
  EXPECT_EQ(cap.listener_count(), 0u);
}

// The entry 0x0 means the frame's own size and is named by it, here room_64x36.png. The inactive
// 1280x720 is skipped, so four entries give three files, in list order.
TEST(ScreenCapture, ExportWritesOnePngPerActiveResolution) {
  const fs::path dir = temp_dir("lk_capture_export");
  FixedCapture cap;
  cap.frame = gradient(64, 36);
  cap.set_resolutions({{0, 0, true}, {32, 18, true}, {1280, 720, false}, {128, 128, true}});
  const std::vector<std::string> paths = cap.export_png(dir.string(), "room");
  ASSERT_EQ(paths.size(), 3u);
  const int sizes[3][2] = {{64, 36}, {32, 18}, {128, 128}};
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(fs::path(paths[i]).filename().string(),
              "room_" + std::to_string(sizes[i][0]) + "x" + std::to_string(sizes[i][1]) + ".png");
    // Decoding the file again proves that the picture inside was resized, not just that the name
    // says so.
    const DecodeResult d = decode_image_file(paths[i]);
    ASSERT_TRUE(d.ok()) << paths[i] << ": " << d.message;
    EXPECT_EQ(d.image.width, sizes[i][0]);
    EXPECT_EQ(d.image.height, sizes[i][1]);
  }
  // The "as rendered" export is the frame, pixel for pixel.
  EXPECT_EQ(decode_image_file(paths[0]).image.rgba, cap.frame.rgba);
  EXPECT_FALSE(fs::exists(dir / "room_1280x720.png"));
  fs::remove_all(dir);
}

TEST(ScreenCapture, ExportFailuresReturnNothingAndLeaveNoFiles) {
  const fs::path dir = temp_dir("lk_capture_fail");
  FixedCapture cap;
  cap.frame = gradient(8, 8);

  cap.has_frame = false;
  EXPECT_TRUE(cap.export_png(dir.string(), "x").empty());
  cap.has_frame = true;

  // Entry 0 is the only active one in a new capture, so switching it off leaves nothing to export.
  cap.set_resolution_active(0, false);
  EXPECT_EQ(cap.first_active_resolution(), nullptr);
  EXPECT_TRUE(cap.export_png(dir.string(), "x").empty());
  cap.set_resolution_active(0, true);

  // A missing folder is a failure; the export does not create it.
  EXPECT_TRUE(cap.export_png((dir / "missing").string(), "x").empty());
  EXPECT_TRUE(cap.export_png("", "lk_capture_no_folder").empty()) << "no data folder is not the root";
  // Joining an empty folder and the name with a slash would give a path at the root, which is the
  // file looked for here.
  EXPECT_FALSE(fs::exists("/lk_capture_no_folder_8x8.png"));
  EXPECT_TRUE(fs::is_empty(dir)) << "a failed export left files behind";

  // An 8x8 frame needs 8 * 8 * 4 = 256 bytes; width and height still say 8 while 10 bytes remain.
  cap.frame.rgba.resize(10);  // a frame whose pixels do not match its size is not encoded
  EXPECT_TRUE(cap.export_png(dir.string(), "x").empty());
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(ScreenCapture, ResizeAveragesWhenShrinkingAndKeepsFlatColour) {
  PixelImage src;
  src.width = 2;
  src.height = 2;
  src.rgba = {0, 0, 0, 255, 200, 100, 0, 255, 100, 200, 40, 255, 100, 100, 0, 255};
  const PixelImage one = resize_image(src, 1, 1);
  ASSERT_EQ(one.rgba.size(), 4u);
  // Each channel is the mean of four pixels: red (0 + 200 + 100 + 100) / 4 = 100, green (0 + 100 +
  // 200 + 100) / 4 = 100, blue 40 / 4 = 10. Picking the nearest pixel would not give this colour.
  EXPECT_EQ(one.rgba, (std::vector<uint8_t>{100, 100, 10, 255}));

  PixelImage flat;
  flat.width = 3;
  flat.height = 2;
  flat.rgba.assign(3 * 2 * 4, 0);
  for (size_t i = 0; i < flat.rgba.size(); i += 4) {
    flat.rgba[i] = 10;
    flat.rgba[i + 1] = 20;
    flat.rgba[i + 2] = 30;
    flat.rgba[i + 3] = 255;
  }
  // One size grows both sides, one shrinks both, and 2x9 shrinks the width while it grows the
  // height. A flat picture must stay exactly flat, so weights that do not add up to one show at
  // once.
  for (auto [w, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{2, 9}}) {
    const PixelImage r = resize_image(flat, w, h);
    ASSERT_EQ(r.rgba.size(), size_t(w) * size_t(h) * 4) << w << "x" << h;
    for (size_t i = 0; i < r.rgba.size(); i += 4)
      ASSERT_EQ((std::vector<uint8_t>(r.rgba.begin() + long(i), r.rgba.begin() + long(i) + 4)),
                (std::vector<uint8_t>{10, 20, 30, 255}))
          << w << "x" << h << " at " << i / 4;
  }
  EXPECT_TRUE(resize_image(flat, 0, 5).rgba.empty());
  EXPECT_TRUE(resize_image(PixelImage{}, 5, 5).rgba.empty());
}

TEST(DesktopScreenCapture, CaptureFollowsTheRenderAndListenersRunInTheNextFrame) {
  Scene scene;
  CountingRenderer renderer;
  // Declared last, so it is destroyed before the renderer and the scene it was given.
  DesktopScreenCapture cap(renderer, scene);
  int heard = 0;
  cap.add_capture_end_listener([&] { ++heard; });

  PixelImage img;
  EXPECT_FALSE(cap.read_frame(img)) << "no frame was rendered yet";

  const RenderTarget target{320, 180};
  cap.after_render(target);  // nothing asked: no copy
  EXPECT_EQ(renderer.captures, 0);

  cap.request_capture();
  cap.request_capture();  // two requests before a render make one capture
  cap.after_render(target);
  EXPECT_EQ(renderer.captures, 1);
  EXPECT_EQ(cap.texture().id, 42u);
  EXPECT_EQ(cap.texture().height, 180);
  EXPECT_EQ(heard, 0) << "listeners are game code and must run inside a scene frame";
  scene.frame(1.f / 60);
  EXPECT_EQ(heard, 1);
  // No new request was made, so neither this render nor the next frame may call the listener
  // again.
  cap.after_render(target);
  scene.frame(1.f / 60);
  EXPECT_EQ(heard, 1);

  // A failed copy still ends the capture (one-shot listeners must be able to unregister) and
  // keeps the previous texture.
  renderer.next_texture = 0;
  cap.request_capture();
  cap.after_render(target);
  scene.frame(1.f / 60);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(cap.texture().id, 42u);

  // Read from inside a frame, the swapped back buffer is undefined: the scene is drawn again
  // before the read.
  const int renders = renderer.renders;
  // The stub's after_render calls never touched the render count, so the one extra render belongs
  // to this read.
  ASSERT_TRUE(cap.read_frame(img));
  EXPECT_EQ(renderer.renders, renders + 1);
  EXPECT_EQ(img.width, 4);
}

// 0.1 passes unchanged, so the upper limit may not fall below it. NaN needs care because every
// ordered comparison with it is false, and a plain pair of limits could let it through into the
// game's clock.
TEST(DesktopApp, FrameStepIsClamped) {
  const double nan = std::nan("");
  EXPECT_FLOAT_EQ(clamp_frame_seconds(1.0 / 60), 1.f / 60);
  EXPECT_FLOAT_EQ(clamp_frame_seconds(5.0), kMaxFrameSeconds);
  EXPECT_FLOAT_EQ(clamp_frame_seconds(0.1), 0.1f);
  EXPECT_FLOAT_EQ(clamp_frame_seconds(-0.5), 0.f);
  EXPECT_FLOAT_EQ(clamp_frame_seconds(nan), 0.f);
}

}  // namespace
}  // namespace lk
