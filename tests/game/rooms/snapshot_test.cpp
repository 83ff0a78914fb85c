// The room snapshot: one capture in flight while a room is shown, the fit factor it yields for
// the view backdrop, broken captures ignored, exports into the data folder.
#include <filesystem>

#include "game/extras/SimpleRectangle.h"
#include "rooms_fixture.h"

namespace lk::test {
namespace {

class SnapshotTest : public RoomsFixture {
 protected:
  SnapshotTest() {
    extra = [this] { spot(*host.scene().find("Bg1"), "spot5", {0, 200}); };
  }
};

TEST_F(SnapshotTest, OneCaptureAtATimeWhileARoomIsShownSizesTheViewBackdrop) {
  boot_rooms();
  EXPECT_EQ(capture.requests, 0) << "no room on the title";
  play();
  host.step(5);
  EXPECT_EQ(capture.requests, 1) << "no new request while one is pending";
  EXPECT_EQ(capture.listener_count(), 1u);

  capture.finish(640, 720);  // the frame is 360 units high
  EXPECT_EQ(capture.listener_count(), 0u);
  EXPECT_FLOAT_EQ(Global::ss_scale, 0.5f);
  const SceneNode& raw = n("snapshot/raw");
  EXPECT_EQ(raw.sprite()->texture, 42u);
  EXPECT_EQ(raw.local_scale, (Vec3{0.5f, 0.5f, 0.5f}));
  host.step();
  EXPECT_EQ(capture.requests, 2) << "the next frame asks again";

  capture.finish(640, 0);  // a minimised window: nothing to fit
  EXPECT_FLOAT_EQ(Global::ss_scale, 0.5f);
  EXPECT_EQ(raw.local_scale, (Vec3{0.5f, 0.5f, 0.5f}));

  host.tap("Bg1/spot5");
  host.step();
  EXPECT_EQ(n("zoom_container/bg").local_scale, (Vec3{50, 50, 50}));
  const int while_view = capture.requests;
  capture.finish(640, 720);
  host.step(3);
  EXPECT_EQ(capture.requests, while_view) << "no room shown, no capture";

  SceneNode& rect = host.scene().root().add_child("rect");
  rect.set_active(false);
  rect.add<SimpleRectangle>().m_Texture = &n("snapshot/raw");
  rect.set_active(true);
  EXPECT_EQ(rect.sprite()->texture, 42u);
  EXPECT_EQ(rect.sprite()->size, (Vec2{6.4f, 7.2f}));
}

// A container without a sprite can never fit the snapshot: the load says so, once, and the
// capture leaves the picture and ss_scale alone.
TEST_F(SnapshotTest, AContainerWithoutASpriteIsReportedAtLoad) {
  extra = [this] { n("snapshot").get<MyScreenShot>()->m_ImageContainer = &n("snapshot").add_child("bare"); };
  boot_rooms();
  EXPECT_TRUE(
      log_contains("snapshot/bare: MyScreenShot.m_ImageContainer has no sprite with a height", LogLevel::Warning));
  play();
  host.step(2);
  capture.finish(640, 720);
  EXPECT_FLOAT_EQ(Global::ss_scale, 1);
}

TEST_F(SnapshotTest, ExportsGoToTheDataFolderUnderTheirOwnName) {
  boot_rooms();
  MyScreenShot& shot = *n("snapshot").get<MyScreenShot>();
  shot.OnSaveCallback();
  EXPECT_TRUE(shot.last_exports().empty()) << "no frame yet";
  capture.frame.width = capture.frame.height = 2;
  capture.frame.rgba.assign(16, 200);
  shot.OnSaveCallback();
  ASSERT_EQ(shot.last_exports().size(), 1u);
  const std::filesystem::path p(shot.last_exports()[0]);
  EXPECT_EQ(p.parent_path(), std::filesystem::path(host.platform().data_dir()));
  EXPECT_NE(p.string(), save_path());
  EXPECT_EQ(p.filename().string().rfind(MyScreenShot::kExportStem, 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(p));
}

}  // namespace
}  // namespace lk::test
