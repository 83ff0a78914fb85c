// Pixel probes on a real GL ES 2 context (Mesa llvmpipe through surfaceless EGL, or a hidden SDL
// window under xvfb-run). The canvas is 128 x 72 pixels at one pixel per canvas unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "host/io/image/image_decode.h"
#include "host/render/font.h"
#include "host/render/gl/gles2_renderer.h"
#include "host/render/gl/offscreen_gl.h"
#include "host/scene/scene.h"

namespace lk {
namespace {

// Canvas units and pixels share one scale here, so canvas (0, 0) falls on pixel (64, 36). Probe
// points given by the tests must stay inside that frame.
constexpr int kW = 128, kH = 72;

struct Rgba {
  int r, g, b, a;
};

// The GL context is made once for the whole suite, while each test gets its own scene and
// renderer. Tests build nodes in the scene, call frame() to draw and read back, then probe the
// image with at() and look at the renderer's stats, which describe the last frame drawn.
class GlRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    context_ = new OffscreenGl;
    if (!context_->create(kW, kH, why_)) {
      // A null context is the signal SetUp looks for, so a machine without GL skips the tests
      // instead of failing them. The reason stays in why_ for the skip message.
      delete context_;
      context_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no GL ES 2 context (" << why_ << "); run under xvfb-run or with Mesa EGL";
    renderer = std::make_unique<Gles2Renderer>();
    ASSERT_TRUE(renderer->init(scene));
    scene.viewport().width = kW;
    scene.viewport().height = kH;
    // The reference size equals the frame size, which is what makes one canvas unit one pixel. All
    // probe coordinates in the tests depend on it.
    scene.viewport().reference = {float(kW), float(kH)};
  }
  // The renderer is released while the suite's context still exists. In a skipped test the pointer
  // is empty and the reset does nothing.
  void TearDown() override { renderer.reset(); }

  // Draws the scene as it stands now and reads the result back. The check is an EXPECT because a
  // fatal gtest assertion cannot be used in a function that returns a value.
  PixelImage frame() {
    renderer->render(scene, {kW, kH});
    PixelImage img;
    EXPECT_TRUE(renderer->read_pixels(img));
    return img;
  }
  // The pixel under canvas point (x, y) (origin centre, y up).
  static Rgba at(const PixelImage& img, float x, float y) {
    // Row 0 of the image is the top, so y is turned over: canvas (30, 10) gives pixel (94, 26).
    // There is no range check; x must lie from -64 to below 64, and y above -36 up to 36.
    const int px = int(kW / 2 + x), py = int(kH / 2 - y);
    const uint8_t* p = &img.rgba[(size_t(py) * kW + px) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Adds a plain coloured rectangle under the parent, or under the root when none is given. The
  // position is local to that parent, and the returned node lets a test change the item between
  // frames.
  SceneNode& rect(const std::string& name, Vec2 pos, Vec2 size, Color c, int order = 0, SceneNode* parent = nullptr) {
    SceneNode& n = (parent ? *parent : scene.root()).add_child(name);
    n.local_position = {pos.x, pos.y, 0};
    Sprite& s = n.add_sprite();
    s.shape.kind = ShapeKind::Rect;
    s.size = size;
    s.color = c;
    s.sorting_order = order;
    return n;
  }
  uint32_t solid_texture(int w, int h, Rgba top, Rgba bottom) {
    PixelImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows in the first half of the image take the top colour. With h = 2, row 0 is top and
        // row 1 is bottom; with h = 1 the half is 0 and the only row is bottom.
        const Rgba c = y < h / 2 ? top : bottom;
        uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
      }
    return renderer->upload_texture(img);
  }

  // Writes `img` as DIR/NAME.png and declares it as picture NAME of the scene.
  void add_file_picture(const std::string& name, const PixelImage& img) {
    const std::string dir = ::testing::TempDir() + "lk_render_pages";
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> png = encode_png(img);
    // The assertions in this helper end only the helper, not the test that called it; the test is
    // still marked as failed.
    ASSERT_FALSE(png.empty());
    std::FILE* f = std::fopen((dir + "/" + name + ".png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    // Picture files are declared by name relative to this folder, so a test that uses this helper
    // has all its pictures looked up here.
    scene.resources().base_dir = dir;
    scene.resources().add_picture({name, name + ".png", img.width, img.height});
  }
  // Returns the largest difference in a single channel. Images of different sizes give 999, above
  // the 255 that bytes can reach, so a size mismatch fails whatever tolerance the caller allows.
  static int worst_difference(const PixelImage& a, const PixelImage& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
      worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return a.rgba.size() == b.rgba.size() ? worst : 999;
  }

  static OffscreenGl* context_;
  static std::string why_;
  Scene scene;
  // Declared after the scene, so it is destroyed before the scene it was initialised with.
  std::unique_ptr<Gles2Renderer> renderer;
};

OffscreenGl* GlRender::context_ = nullptr;
std::string GlRender::why_;

::testing::AssertionResult rgb_near(Rgba p, int r, int g, int b, int tol) {
  // Alpha is not compared; a test that cares about it checks the value itself.
  if (std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not (" << r << ", "
                                       << g << ", " << b << ") within " << tol;
}
// A macro rather than a function, so that a failure is reported at the probe's own line and a
// message can be streamed after it.
#define EXPECT_RGB(px, R, G, B, tol) EXPECT_TRUE(rgb_near(px, R, G, B, tol))

// Each shape is probed once inside and once just outside its expected edge, so a wrong size shows
// as well as a wrong place. The white rectangle is 20 x 10: 12 units to the right passes its half
// width of 10, and 7 units up passes its half height of 5.
TEST_F(GlRender, PositionScaleAndRotation) {
  rect("moved", {30, 10}, {20, 10}, {1, 1, 1, 1});
  SceneNode& turned = rect("turned", {-30, 0}, {40, 6}, {0, 1, 0, 1});
  // The turned bar has half sizes 20 and 3. Upright, it reaches y = 15 but not 10 units to the
  // side; unturned, both probes would give the opposite result.
  turned.local_euler.z = 90;
  SceneNode& parent = scene.root().add_child("parent");
  parent.local_position = {0, -20, 0};
  parent.local_scale = {3, 3, 1};
  rect("scaled", {0, 0}, {4, 4}, {1, 0, 0, 1}, 0, &parent);
  const PixelImage img = frame();
  EXPECT_RGB(at(img, 30, 10), 255, 255, 255, 1);
  EXPECT_RGB(at(img, 30 + 12, 10), 0, 0, 0, 1);
  EXPECT_RGB(at(img, 30, 10 + 7), 0, 0, 0, 1);
  EXPECT_RGB(at(img, -30, 15), 0, 255, 0, 1) << "a 90° turn stands the bar upright";
  EXPECT_RGB(at(img, -30 + 10, 0), 0, 0, 0, 1);
  EXPECT_RGB(at(img, 5, -20), 255, 0, 0, 1) << "4 units scaled by 3 reach 6 from the centre";
  EXPECT_RGB(at(img, 8, -20), 0, 0, 0, 1);
}

TEST_F(GlRender, AlphaBlendsOverWhatIsBelow) {
  rect("blue", {0, 0}, {60, 40}, {0, 0, 1, 1}, 0);
  rect("red", {10, 0}, {20, 20}, {1, 0, 0, 0.5f}, 1);
  const PixelImage img = frame();
  // Half red over full blue gives 0.5 * 255 = 127.5 in both channels. The tolerance of 2 leaves
  // room for rounding either way.
  EXPECT_RGB(at(img, 10, 0), 128, 0, 127, 2);
  EXPECT_RGB(at(img, -20, 0), 0, 0, 255, 1);
  EXPECT_EQ(at(img, 50, 30).a, 255) << "the frame is opaque";
}

TEST_F(GlRender, SortingOrderBeatsTreeOrderAndTiesGoToTheLater) {
  // This one is added before the blue rectangle, so tree order alone would leave blue on top.
  rect("red_first_but_above", {-20, 0}, {20, 20}, {1, 0, 0, 1}, 2);
  rect("blue_below", {-20, 0}, {20, 20}, {0, 0, 1, 1}, 1);
  rect("green_tie_1", {20, 0}, {20, 20}, {0, 1, 0, 1}, 5);
  // Equal to the green one in place, size and order, so only the order in which they were added
  // decides which is seen.
  rect("white_tie_2", {20, 0}, {20, 20}, {1, 1, 1, 1}, 5);
  const PixelImage img = frame();
  EXPECT_RGB(at(img, -20, 0), 255, 0, 0, 1);
  EXPECT_RGB(at(img, 20, 0), 255, 255, 255, 1);
}

// The first mask covers x from -40 to -20 and y from -10 to 10, while the white sprite alone would
// reach from -55 to -5. The white probes outside that box are therefore black only because of the
// clip.
TEST_F(GlRender, MaskClipsOnlyItsRange) {
  SceneNode& tile = scene.root().add_child("tile");
  tile.local_position = {-30, 0, 0};
  SpriteMask& m = tile.add_mask();
  m.size = {20, 20};
  m.back_order = 4;
  m.front_order = 5;
  // Order 5 equals the front order and is still clipped: the front end of the range is included.
  rect("clipped", {0, 0}, {50, 50}, {1, 1, 1, 1}, 5, &tile);
  // The position is local to the tile, so this rectangle is centred on canvas x = 20 and spans 5
  // to 35, clear of the probes for both masks.
  rect("unclipped", {50, 0}, {30, 50}, {0, 1, 0, 1}, 6, &tile);
  SceneNode& other = scene.root().add_child("other");
  other.local_position = {40, 0, 0};
  SpriteMask& m2 = other.add_mask();
  m2.size = {10, 10};
  m2.back_order = 0;
  m2.front_order = 1;
  // Without its mask this would span x from 25 to 55. The mask leaves 35 to 45, so the probe at 48
  // must be black.
  rect("clipped2", {0, 0}, {30, 30}, {1, 0, 0, 1}, 1, &other);
  const PixelImage img = frame();
  EXPECT_RGB(at(img, -30, 0), 255, 255, 255, 1);
  EXPECT_RGB(at(img, -30 + 8, 8), 255, 255, 255, 1);
  EXPECT_RGB(at(img, -30 + 12, 0), 0, 0, 0, 1) << "outside the mask";
  EXPECT_RGB(at(img, -30, 20), 0, 0, 0, 1);
  EXPECT_RGB(at(img, 20, 20), 0, 255, 0, 1) << "order 6 is above the front order: not clipped";
  EXPECT_RGB(at(img, 40, 0), 255, 0, 0, 1) << "a second mask set gets its own stencil value";
  EXPECT_RGB(at(img, 40 + 8, 0), 0, 0, 0, 1);
  EXPECT_EQ(renderer->stats().stencil_writes, 0) << "one plain rectangle is cut on the CPU";
}

// Two masks over the same range clip to their union, which takes the stencil; items before and
// after the masked one still draw.
TEST_F(GlRender, OverlappingMasksClipToTheirUnion) {
  SceneNode& holder = scene.root().add_child("holder");
  // The masks cover x from -30 to -10 and from 10 to 30. An intersection would be empty, and one
  // bounding box would wrongly light the gap at x = 0.
  for (float x : {-20.f, 20.f}) {
    SceneNode& m = holder.add_child("mask");
    m.local_position = {x, 0, 0};
    SpriteMask& sm = m.add_mask();
    sm.size = {20, 20};
    sm.back_order = 0;
    sm.front_order = 1;
  }
  // Order 0 equals the back order, and the bar lies wholly outside both masks, yet it must be
  // drawn: the back end of the range is excluded, unlike the front end.
  rect("below", {0, -30}, {100, 10}, {0, 0, 1, 1}, 0, &holder);
  rect("wide", {0, 0}, {100, 20}, {1, 1, 1, 1}, 1, &holder);
  rect("above", {0, 30}, {100, 10}, {0, 1, 0, 1}, 2, &holder);
  const PixelImage img = frame();
  EXPECT_RGB(at(img, -20, 0), 255, 255, 255, 1);
  EXPECT_RGB(at(img, 20, 0), 255, 255, 255, 1);
  EXPECT_RGB(at(img, 0, 0), 0, 0, 0, 1) << "between the masks";
  EXPECT_RGB(at(img, -40, 0), 0, 0, 0, 1) << "outside both";
  EXPECT_RGB(at(img, 0, -30), 0, 0, 255, 1);
  EXPECT_RGB(at(img, 0, 30), 0, 255, 0, 1);
  // Two separate boxes cannot be cut as one rectangle, so the stencil is used, and the pair counts
  // as a single write.
  EXPECT_EQ(renderer->stats().stencil_writes, 1);
}

// Untextured shapes sample the glyph atlas's solid block, so shapes and text between them share
// one draw; an opaque item over the whole frame hides what is under it without drawing it.
TEST_F(GlRender, ShapesJoinTextAndCoveredItemsAreSkipped) {
  if (!renderer->fonts().font(&scene.resources(), "")) GTEST_SKIP() << "no default font " << kSystemDefaultFont;
  rect("under", {0, 0}, {40, 40}, {1, 0, 0, 1}, 0);
  // Larger than the frame on all sides and fully opaque, the two conditions that let the item
  // below be dropped. The grey is 0.2 * 255 = 51.
  rect("cover", {0, 0}, {1280, 720}, {0.2f, 0.2f, 0.2f, 1}, 1);
  rect("left", {-60, 0}, {20, 20}, {0, 1, 0, 1}, 2);
  SceneNode& label = scene.root().add_child("label");
  label.add_text().text = "Hi";
  label.text()->font_size = 30;
  // The text is ordered between the two squares, so a texture change between shapes and glyphs
  // would split the frame into several draws.
  label.text()->sorting_order = 3;
  rect("right", {60, 0}, {20, 20}, {0, 0, 1, 1}, 4);
  frame();  // the first frame makes the atlas
  const PixelImage img = frame();
  // The point is inside the red square, whose half size is 20, so red would show here if the cover
  // failed.
  EXPECT_RGB(at(img, 15, 15), 51, 51, 51, 2) << "the cover hides the red square";
  EXPECT_RGB(at(img, -60, 0), 0, 255, 0, 2);
  EXPECT_RGB(at(img, 60, 0), 0, 0, 255, 2);
  EXPECT_EQ(renderer->stats().hidden_items, 1);
  EXPECT_EQ(renderer->stats().draw_calls, 1);
}

TEST_F(GlRender, RadialFillShowsItsSector) {
  SceneNode& n = scene.root().add_child("circle");
  Sprite& s = n.add_sprite();
  // The texture is white all over, so the probes depend only on which sector is filled.
  s.texture = solid_texture(4, 4, {255, 255, 255, 255}, {255, 255, 255, 255});
  s.size = {40, 40};
  FillImage& f = n.add_fill();
  f.method = FillMethod::Radial360;
  f.origin = 2;  // top
  f.clockwise = true;
  // A quarter turn clockwise from the top fills just the upper right quadrant.
  f.fill_amount = 0.25f;
  PixelImage img = frame();
  EXPECT_RGB(at(img, 10, 10), 255, 255, 255, 1);
  EXPECT_RGB(at(img, -10, 10), 0, 0, 0, 1);
  EXPECT_RGB(at(img, 10, -10), 0, 0, 0, 1);
  // Changed on the live node between two frames, so the second frame must pick it up. Three
  // quarters leave only the upper left quadrant empty.
  f.fill_amount = 0.75f;
  img = frame();
  EXPECT_RGB(at(img, 10, -10), 255, 255, 255, 1);
  EXPECT_RGB(at(img, -10, -10), 255, 255, 255, 1);
  EXPECT_RGB(at(img, -10, 10), 0, 0, 0, 1);
}

TEST_F(GlRender, PicturesKeepTheirRowOrderAndFlip) {
  SceneNode& n = scene.root().add_child("pic");
  Sprite& s = n.add_sprite();
  s.texture = solid_texture(2, 2, {255, 0, 0, 255}, {0, 255, 0, 255});
  s.size = {40, 40};
  n.local_position = {-30, 0, 0};
  SceneNode& f = scene.root().add_child("flipped");
  Sprite& fs = f.add_sprite();
  // Copies the texture and size set so far; the flip is then set on the copy alone, so the first
  // picture stays upright.
  fs = s;
  fs.flip_y = true;
  f.local_position = {30, 0, 0};
  const PixelImage img = frame();
  EXPECT_RGB(at(img, -30, 15), 255, 0, 0, 1) << "the first row is the top";
  EXPECT_RGB(at(img, -30, -15), 0, 255, 0, 1);
  EXPECT_RGB(at(img, 30, 15), 0, 255, 0, 1);
}

TEST_F(GlRender, PicturesLoadFromTheGameFolder) {
  const std::string dir = ::testing::TempDir() + "lk_render_pics";
  std::filesystem::create_directories(dir);
  PixelImage px{4, 4, std::vector<uint8_t>(64)};
  // Each pixel is four bytes, and only its blue and alpha bytes are raised to 255; the vector
  // starts out as zeros.
  for (size_t i = 0; i < 16; ++i) px.rgba[i * 4 + 2] = px.rgba[i * 4 + 3] = 255;  // blue
  const std::vector<uint8_t> png = encode_png(px);
  ASSERT_FALSE(png.empty());
  std::FILE* f = std::fopen((dir + "/blue.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  scene.resources().base_dir = dir;
  scene.resources().add_picture({"blue", "blue.png", 4, 4});
  // Declared like the other picture, but this test writes no file for it. The failed load must
  // leave the node undrawn and not disturb the one beside it.
  scene.resources().add_picture({"missing", "missing.png", 4, 4});
  SceneNode& n = scene.root().add_child("n");
  n.add_sprite().picture = "blue";
  n.sprite()->size = {20, 20};
  SceneNode& m = scene.root().add_child("m");
  m.local_position = {40, 0, 0};
  m.add_sprite().picture = "missing";
  m.sprite()->size = {20, 20};
  const PixelImage img = frame();
  EXPECT_RGB(at(img, 0, 0), 0, 0, 255, 1);
  EXPECT_RGB(at(img, 40, 0), 0, 0, 0, 1) << "a picture that cannot load is not drawn";
  EXPECT_EQ(renderer->stats().texture_pages, 1) << "a small picture goes into a shared page";
}

// The --watch reload hands the same renderer a new scene of the game folder: a picture file
// changed since, and one that was missing, show as they are now.
TEST_F(GlRender, ALaterSceneSeesChangedAndNewPictureFiles) {
  // Both images start as transparent black; the loop below then raises a different colour byte in
  // each, along with alpha.
  PixelImage red{4, 4, std::vector<uint8_t>(64)}, green = red;
  for (size_t i = 0; i < 16; ++i)
    red.rgba[i * 4] = red.rgba[i * 4 + 3] = green.rgba[i * 4 + 1] = green.rgba[i * 4 + 3] = 255;
  add_file_picture("art", red);
  // The folder survives between runs, so a file left by an earlier run would make the picture load
  // in the first frame, where it has to be missing.
  std::filesystem::remove(::testing::TempDir() + "lk_render_pages/later.png");
  scene.resources().add_picture({"later", "later.png", 4, 4});
  SceneNode& n = scene.root().add_child("n");
  n.add_sprite().picture = "art";
  n.sprite()->size = {20, 20};
  SceneNode& m = scene.root().add_child("m");
  m.local_position = {40, 0, 0};
  m.add_sprite().picture = "later";
  m.sprite()->size = {20, 20};
  PixelImage img = frame();
  EXPECT_RGB(at(img, 0, 0), 255, 0, 0, 1);
  EXPECT_RGB(at(img, 40, 0), 0, 0, 0, 1);

  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later modification time
  add_file_picture("art", green);
  // The helper declares the picture again as well as writing its file, so both names are declared
  // a second time here.
  add_file_picture("later", green);
  // The renderer has already drawn the old red picture and failed on the missing one; after this
  // second init neither result may be reused.
  ASSERT_TRUE(renderer->init(scene));  // what a reload does with its new scene
  img = frame();
  EXPECT_RGB(at(img, 0, 0), 0, 255, 0, 1) << "the changed file";
  EXPECT_RGB(at(img, 40, 0), 0, 255, 0, 1) << "the file that was missing";
}

TEST_F(GlRender, TextDrawsGlyphsFromTheAtlas) {
  if (!renderer->fonts().font(&scene.resources(), "")) GTEST_SKIP() << "no default font " << kSystemDefaultFont;
  SceneNode& n = scene.root().add_child("label");
  Text& t = n.add_text();
  t.text = "H";
  t.font_size = 40;
  // The colour is yellow because measure() reads only the red channel to decide whether a pixel is
  // lit.
  t.color = {1, 1, 0, 1};
  // The lit box of the glyph: an H is about the cap height (0.73 em) high, centred on the origin,
  // with ink and empty counters in its middle column.
  struct Box {
    // The limits start inverted, so the first lit pixel sets all four. If nothing is lit they stay
    // inverted, the middle column loop does not run, and the size checks fail.
    int x0 = 999, x1 = -999, y0 = 999, y1 = -999, mid_lit = 0, mid_dark = 0;
  };
  auto measure = [&](const PixelImage& img) {
    Box b;
    for (int y = -35; y < 35; ++y)
      for (int x = -63; x < 63; ++x)
        if (at(img, float(x), float(y)).r > 128) {
          b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
    // The column halfway across an H meets only the cross bar, so its lit pixels are the bar and
    // its dark ones the gaps above and below.
    const int mid = (b.x0 + b.x1) / 2;
    for (int y = b.y0; y <= b.y1; ++y) (at(img, float(mid), float(y)).r > 128 ? b.mid_lit : b.mid_dark)++;
    return b;
  };
  Box b = measure(frame());
  // 0.73 * 40 is 29.2, so heights of 28 to 31 pixels pass. The + 1 is there because both limits
  // are lit rows.
  EXPECT_NEAR(b.y1 - b.y0 + 1, 0.73 * 40, 2);
  EXPECT_NEAR(b.x1 - b.x0 + 1, 0.6 * 40, 4);
  // The sum of the two limits is twice the middle, so a tolerance of 3 allows the glyph to sit 1.5
  // pixels off centre.
  EXPECT_NEAR(b.x0 + b.x1, 0, 3) << "centred";
  EXPECT_NEAR(b.y0 + b.y1, 0, 6) << "the line sits on the middle of the node";
  EXPECT_GE(b.mid_lit, 2) << "the cross bar";
  EXPECT_GE(b.mid_dark, 20) << "the counters above and below it";
  t.align = TextAlign::Left;  // from the origin rightwards
  b = measure(frame());
  EXPECT_GE(b.x0, 0);
  // A glyph may start a little to the right of its origin, so the left edge is given a few pixels
  // of room.
  EXPECT_LE(b.x0, 5);
}

TEST_F(GlRender, CapturedFrameShowsTheFrame) {
  rect("a", {-30, 10}, {30, 20}, {1, 0, 0, 1});
  rect("b", {30, -10}, {20, 30}, {0, 0.5f, 1, 1}, 1);
  const PixelImage before = frame();
  int w = 0, h = 0;
  // The capture is taken straight after frame(), before anything else is drawn, so it holds the
  // same image as `before`.
  const uint32_t tex = renderer->capture_to_texture(w, h);
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  int w2 = 0, h2 = 0;
  EXPECT_EQ(renderer->capture_to_texture(w2, h2), tex) << "the capture texture is stable";

  // A separate scene holding only the captured texture. Its viewport is copied from the first, so
  // a sprite of kW x kH units covers the frame exactly.
  Scene shown;
  shown.viewport() = scene.viewport();
  SceneNode& n = shown.root().add_child("shot");
  n.add_sprite().texture = tex;
  n.sprite()->size = {float(kW), float(kH)};
  renderer->render(shown, {kW, kH});
  PixelImage after;
  ASSERT_TRUE(renderer->read_pixels(after));
  int worst = 0;
  // Compares every byte, so a capture that is upside down, shifted or blended twice would show up
  // as a large difference.
  for (size_t i = 0; i < before.rgba.size(); ++i) worst = std::max(worst, std::abs(before.rgba[i] - after.rgba[i]));
  EXPECT_LE(worst, 2) << "the capture drawn full-screen reproduces the frame, upright";
}

// The orders 0, 1 and 2 alternate from sprite to sprite, so sorting moves the items around, yet
// their shared texture must still keep them in one draw. Four vertices for each of 500 sprites
// make 2000.
TEST_F(GlRender, OneTextureBatchesIntoOneDrawCall) {
  const uint32_t tex = solid_texture(2, 2, {255, 255, 255, 255}, {255, 255, 255, 255});
  for (int i = 0; i < 500; ++i) {
    SceneNode& n = scene.root().add_child("s");
    n.add_sprite().texture = tex;
    n.sprite()->sorting_order = i % 3;
    // Lays the sprites out in 50 columns and 10 rows, all centred inside the frame so that none is
    // culled. For i = 137 that is column 37, row 2, at (12, -3).
    n.local_position = {float(i % 50) - 25, float(i / 50) - 5, 0};
  }
  frame();
  EXPECT_EQ(renderer->stats().draw_calls, 1);
  EXPECT_EQ(renderer->stats().vertices, 2000);
}

TEST_F(GlRender, ParticlesAndShapesDraw) {
  SceneNode& e = scene.root().add_child("fx");
  e.local_position = {-30, 0, 0};
  ParticleEmitter& pe = e.add_particles();
  pe.start_color = {1, 1, 1, 1};
  pe.end_color = {1, 1, 1, 1};
  Particle p;
  // The same point as the emitter's own position. If it were taken as local to the emitter, the
  // dot would land at x = -60 and the probe at -30 would miss it.
  p.pos = {-30, 0};  // in the parent's space
  p.size = 16;
  p.life = 10;
  pe.particles.push_back(p);
  SceneNode& ring = scene.root().add_child("ring");
  ring.local_position = {30, 0, 0};
  Sprite& s = ring.add_sprite();
  s.shape.kind = ShapeKind::Ellipse;
  s.shape.line_width = 3;
  s.size = {30, 30};
  s.color = {0, 1, 0, 1};
  const PixelImage img = frame();
  EXPECT_GT(at(img, -30, 0).r, 200) << "the dot's bright centre";
  // A size of 16 gives a radius of 8, so 7.5 units out is just inside the rim, where the dot has
  // nearly faded away.
  EXPECT_LT(at(img, -30 + 7.5f, 0).r, 60) << "its soft edge";
  EXPECT_RGB(at(img, 30 + 13.5f, 0), 0, 255, 0, 2) << "on the outline";
  EXPECT_RGB(at(img, 30, 0), 0, 0, 0, 1) << "the outline leaves the middle empty";
}

}  // namespace
}  // namespace lk

namespace lk {
namespace {

// A picture with a transparent margin, a soft edge and a different colour on each side, so any
// texel read from outside it (a neighbour in the page) or a cut through its visible part shows.
PixelImage framed_picture(int w, int h, int margin, uint8_t tone) {
  PixelImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)};
  for (int y = margin; y < h - margin; ++y)
    for (int x = margin; x < w - margin; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      // The colour ramps run over the whole image, margin included: with w = 6 and a margin of 1,
      // red goes from 51 at x = 1 to 204 at x = 4. Both sides must be greater than 1, or the
      // division is by zero.
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = tone;
      // The outermost visible ring has half alpha; texels inside it are fully opaque.
      p[3] = (x == margin || y == margin || x == w - margin - 1 || y == h - margin - 1) ? 128 : 255;
    }
  return img;
}

TEST_F(GlRender, PagePicturesDrawLikeTexturesOfTheirOwn) {
  // Two pictures side by side in one page (the bright one would bleed into the other), drawn
  // magnified, flipped, rotated, as a whole fill, inside a rectangle mask and as a mask's picture;
  // then the same drawn from run-time textures of their own (clamped at their edges).
  const PixelImage a = framed_picture(6, 5, 1, 40), b = framed_picture(5, 5, 0, 255);
  // With no margin, the half-alpha ring lies on the image border, so only the inner 2 x 2 texels
  // are fully opaque.
  const PixelImage opaque = framed_picture(4, 4, 0, 90);
  add_file_picture("a", a);
  add_file_picture("b", b);
  add_file_picture("edge", opaque);
  struct Case {
    const char* picture;
    Vec2 pos, size;
    bool flip_x, flip_y, fill;
    float turn;
    bool in_mask;
  };
  // Two rows of four pictures at y = 18 and y = -16. After the size come flip_x, flip_y, fill,
  // turn in degrees and in_mask.
  const Case cases[] = {
      {"a", {-44, 18}, {30, 25}, false, false, false, 0, false},
      {"a", {-10, 18}, {30, 25}, true, false, false, 0, false},
      {"a", {24, 18}, {30, 25}, false, true, false, 0, false},
      {"b", {52, 18}, {20, 20}, true, true, false, 0, false},
      {"a", {-44, -16}, {30, 25}, false, false, true, 0, false},
      {"a", {-10, -16}, {24, 20}, false, false, false, 30, false},
      {"a", {24, -16}, {30, 25}, false, false, false, 0, true},
      {"edge", {52, -16}, {16, 16}, false, false, false, 0, false},
  };
  std::vector<Sprite*> sprites;
  for (const Case& c : cases) {
    SceneNode& holder = scene.root().add_child("holder");
    SceneNode& n = holder.add_child(c.picture);
    n.local_position = {c.pos.x, c.pos.y, 0};
    n.local_euler.z = c.turn;
    Sprite& s = n.add_sprite();
    s.picture = c.picture;
    s.size = c.size;
    s.flip_x = c.flip_x;
    s.flip_y = c.flip_y;
    // A full fill hides nothing, so the picture must look the same as without one while still
    // being drawn as a fill.
    if (c.fill) n.add_fill().fill_amount = 1;
    if (c.in_mask) {
      SceneNode& m = holder.add_child("mask");
      // The offset makes the mask cut all four sides by different amounts: it spans x 18 to 38 and
      // y -20 to -6, inside a picture spanning 9 to 39 and -28.5 to -3.5. Texture coordinates cut
      // wrongly on one side would therefore show.
      m.local_position = {c.pos.x + 4, c.pos.y + 3, 0};
      SpriteMask& sm = m.add_mask();
      sm.size = {20, 14};
      sm.back_order = -1;
      sm.front_order = 0;
    }
    // The pointers are kept while more nodes are added, so the test relies on sprites staying at
    // the same address.
    sprites.push_back(&s);
  }
  // A mask shaped by a page picture's alpha.
  SceneNode& masked = scene.root().add_child("masked");
  rect("under", {0, 0}, {30, 30}, {1, 1, 1, 1}, 5, &masked);
  SceneNode& shaper = masked.add_child("shaper");
  shaper.add_mask().size = {30, 30};
  shaper.mask()->back_order = 4;
  shaper.mask()->front_order = 5;
  Sprite& shape_sprite = shaper.add_sprite();
  shape_sprite.picture = "a";
  shape_sprite.size = {30, 30};
  // Disabled so that it is not drawn as an item; its picture is there to shape the mask.
  shape_sprite.enabled = false;
  sprites.push_back(&shape_sprite);

  const PixelImage from_pages = frame();
  EXPECT_EQ(renderer->stats().texture_pages, 1);
  EXPECT_LE(renderer->stats().draw_calls, 4) << "the page's pictures share draws";

  const uint32_t ta = renderer->upload_texture(a), tb = renderer->upload_texture(b),
                 te = renderer->upload_texture(opaque);
  // Moves each sprite from its page picture to a texture with the same pixels. The picture name is
  // cleared so that the texture is the only source left, and nothing else in the scene changes
  // between the two frames.
  for (Sprite* s : sprites) {
    s->texture = s->picture == "a" ? ta : s->picture == "b" ? tb : te;
    s->picture.clear();
  }
  const PixelImage own = frame();
  EXPECT_LE(worst_difference(from_pages, own), 1);
  // Two empty frames would also match, so this makes sure that the comparison was made on
  // something visible.
  EXPECT_GT(at(own, -44, 18).r + at(own, -44, 18).g, 0) << "the pictures are drawn at all";
}

TEST_F(GlRender, OffFrameAndTransparentItemsAreNotDrawn) {
  rect("seen", {0, 0}, {10, 10}, {1, 1, 1, 1});
  rect("beyond", {200, 0}, {10, 10}, {1, 0, 0, 1});
  rect("clear", {-20, 0}, {10, 10}, {1, 0, 0, 0});
  rect("edge", {kW / 2.f + 4, 0}, {10, 10}, {0, 1, 0, 1});  // reaches one unit into the frame
  const PixelImage img = frame();
  // The two are the rectangle wholly to the right of the frame and the one with zero alpha.
  EXPECT_EQ(renderer->stats().culled_items, 2);
  EXPECT_EQ(renderer->stats().vertices, 10) << "two rectangles of five vertices (a fan) each";
  // The rectangle spans x from 63 to 73, so only the last pixel column shows it. Culling by centre
  // point instead of by extent would lose it.
  EXPECT_RGB(at(img, kW / 2.f - 1, 0), 0, 255, 0, 1);
}

TEST_F(GlRender, KeptTextLayoutsFollowTheirText) {
  if (!renderer->fonts().font(&scene.resources(), "")) GTEST_SKIP() << "no default font " << kSystemDefaultFont;
  SceneNode& n = scene.root().add_child("label");
  Text& t = n.add_text();
  t.font_size = 20;
  t.color = {1, 1, 1, 1};
  // Draws a new frame and counts the bright pixels between the two x limits, the upper one
  // excluded. Each call thus shows the text as it is at that moment.
  auto lit = [&](float x0, float x1) {
    const PixelImage img = frame();
    int count = 0;
    for (float y = -30; y < 30; ++y)
      for (float x = x0; x < x1; ++x) count += at(img, x, y).r > 128;
    return count;
  };
  t.text = "I";
  const int one = lit(-60, 60);
  t.text = "II";
  EXPECT_GT(lit(-60, 60), one) << "a changed text is laid out again";
  n.local_position = {-30, 0, 0};
  EXPECT_GT(lit(-60, 0), 0) << "a moved text is drawn where it is now";
  EXPECT_EQ(lit(0, 60), 0);
  t.font_size = 40;
  // Doubling the font size makes the strokes both longer and wider, so two letters should far
  // exceed twice the count of one small letter.
  EXPECT_GT(lit(-60, 0), 2 * one) << "a resized text is laid out again";
}

TEST_F(GlRender, KeptShapesFollowTheirShape) {
  // Each change to a drawn shape must show in the next frame (shape triangles are kept by node).
  SceneNode& n = rect("shape", {0, 0}, {20, 20}, {1, 1, 1, 1});
  Sprite& s = *n.sprite();
  struct Change {
    const char* what;
    std::function<void()> apply;
    Vec2 probe;
    Rgba expect;
  };
  // The changes add up, each applied to the shape the previous one left. The probes are picked so
  // that a stale shape gives the wrong colour: after the move the shape spans x 10 to 30, and x =
  // 28 was outside the old span of -10 to 10.
  const Change changes[] = {
      {"moved", [&] { n.local_position.x = 20; }, {28, 0}, {255, 255, 255, 255}},
      {"resized",
       [&] {
         s.size = {40, 20};
       },
       {38, 0},
       {255, 255, 255, 255}},
      {"recoloured",
       [&] {
         s.color = {0, 1, 0, 1};
       },
       {20, 0},
       {0, 255, 0, 255}},
      {"outlined", [&] { s.shape.line_width = 4; }, {20, 0}, {0, 0, 0, 255}},
      {"made a polygon",
       [&] {
         s.shape.kind = ShapeKind::Polygon;
         s.shape.line_width = 0;
         s.shape.points = {{-10, -10}, {10, -10}, {0, 10}};
       },
       {20, -8},
       {0, 255, 0, 255}},
      {"polygon point moved",
       [&] {
         // The probe is (-8, 4) in local units. At that height the old triangle began at x = -3,
         // so the point is covered only once the corner has moved.
         s.shape.points[2] = {-10, 10};
       },
       {12, 4},
       {0, 255, 0, 255}},
  };
  // One frame before the first change, so that there are kept triangles which could go stale.
  frame();
  for (const Change& c : changes) {
    c.apply();
    const PixelImage img = frame();
    EXPECT_RGB(at(img, c.probe.x, c.probe.y), c.expect.r, c.expect.g, c.expect.b, 1) << c.what;
  }
}

TEST_F(GlRender, FrameLayerKeepsThePixels) {
  // Enough triangles below a changing rectangle for the unchanged start to be kept in the layer;
  // every frame must match a renderer that draws everything.
  for (int i = 0; i < 24; ++i) {
    SceneNode& c = scene.root().add_child("dot");
    c.local_position = {float(i % 8) * 14 - 49, float(i / 8) * 20 - 20, 0};
    Sprite& s = c.add_sprite();
    s.shape.kind = ShapeKind::Ellipse;
    s.size = {12, 12};
    s.color = {0.2f + 0.03f * float(i), 0.5f, 1, 0.7f};
  }
  SceneNode& top = rect("top", {0, 0}, {30, 10}, {1, 0, 0, 0.5f}, 2);
  SceneNode& first = rect("first", {0, 0}, {128, 72}, {0.1f, 0.1f, 0.1f, 1}, -1);
  // A second renderer draws the same scene with the layer off and serves as the reference.
  Gles2Renderer whole;
  ASSERT_TRUE(whole.init(scene));
  whole.set_frame_layer(false);
  int kept = 0, built = 0;
  for (int f = 0; f < 10; ++f) {
    top.local_position.x = float(f * 3);                  // changes every frame, on top
    if (f == 5) first.sprite()->color = {0, 0, 0.3f, 1};  // one change at the very bottom
    const PixelImage img = frame();
    kept += renderer->stats().layer_indices > 0;
    built += renderer->stats().layer_builds;
    if (f == 5) {
      EXPECT_EQ(renderer->stats().layer_indices, 0) << "a change below drops the layer";
    }
    // Both renderers take turns on one context, so neither can count on GL state left from its own
    // previous frame.
    whole.render(scene, {kW, kH});
    PixelImage ref;
    ASSERT_TRUE(whole.read_pixels(ref));
    // No tolerance: a frame built on the layer must equal a full draw byte for byte, also where
    // half-transparent items are blended over it.
    EXPECT_EQ(worst_difference(img, ref), 0) << "frame " << f;
  }
  EXPECT_EQ(built, 2) << "kept after three steady frames, again after the change";
  // The change at frame 5 splits the ten frames into two runs of five. Three steady frames come
  // first in each run, leaving two drawn from the layer, so 2 + 2 = 4.
  EXPECT_EQ(kept, 4);
}

}  // namespace
}  // namespace lk
