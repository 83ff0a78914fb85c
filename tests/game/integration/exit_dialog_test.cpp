// The back key's exit dialog over an open view: the scene beneath takes no input while it shows,
// and answering "No" (by its button or by the back key again) returns to the view as it was.
#include "integ_fixture.h"

namespace lk::test {
namespace {

class ExitDialog : public IntegFixture {
 protected:
  void SetUp() override {
    IntegFixture::SetUp();
    real_ads = true;
    build = [this] {
      lock(12, 2, 3, "2,2,");
      view(13).add_child("marker");
    };
  }
};

TEST_F(ExitDialog, NoReturnsToTheOpenViewWithInputWorking) {
  struct Case {
    const char* how;
    std::function<void()> answer_no;
  } cases[] = {{"the No button", [this] { host.tap("dialog/panel/decline"); }},
               {"the back key again", [this] { host.tap_key(Key::Escape); }}};
  boot_rooms();
  play();
  Global::seen_arr[12] = true;
  open(12);
  int presses = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    clear_log();
    press(12, 1);
    ++presses;
    ASSERT_EQ(button_picture(12, 1), presses);

    host.tap_key(Key::Escape);
    ASSERT_TRUE(dialogs.showing());
    EXPECT_EQ(dialogs.current().title, "Exit Game");
    host.tap("zoom_container/zoom12/b2");
    host.step_seconds(0.3f);
    host.tap("zoom_container/zoom_close");
    host.step_seconds(0.3f);
    EXPECT_EQ(button_picture(12, 2), 0) << "the lock takes no press under the dialog";
    EXPECT_TRUE(view_open(12)) << "the close button takes no press under the dialog";

    c.answer_no();
    host.step();
    EXPECT_FALSE(dialogs.showing());
    EXPECT_EQ(dialogs.shown_count(), presses) << "one dialog per back press, none stacked";
    EXPECT_TRUE(log_contains("No Button pressed"));
    EXPECT_FALSE(host.platform().quit_requested);
    EXPECT_TRUE(view_open(12));
    EXPECT_TRUE(Global::zoom);
    EXPECT_EQ(button_picture(12, 1), presses) << "the lock kept its entry";
    EXPECT_TRUE(Global::mouse_enabled);
    EXPECT_EQ(Click_fun::clk_enable, 0);
  }
  press(12, 2);
  EXPECT_EQ(button_picture(12, 2), 1) << "the lock takes presses again";
  press(12, 2, 0.2f);
  EXPECT_TRUE(Global::code_arr[12]);
  host.step_seconds(0.6f);
  EXPECT_FALSE(view_open(12));
  open(13);
  ASSERT_TRUE(view_open(13));
  close_view();
  EXPECT_FALSE(view_open(13)) << "zoom_close works";
}

// Back then Enter must not quit: the keyboard focus starts on "No". Enter on it answers No; the
// player reaches "Yes" only by moving the focus there first.
TEST_F(ExitDialog, BackThenEnterAnswersNoAndYesNeedsTheFocusMovedFirst) {
  boot_rooms();
  play();
  host.tap_key(Key::Escape);
  ASSERT_TRUE(dialogs.showing());
  EXPECT_EQ(dialogs.focused(), int(DialogAnswer::Decline));
  host.tap_key(Key::Enter);
  host.step();
  EXPECT_FALSE(dialogs.showing());
  EXPECT_FALSE(host.platform().quit_requested);
  EXPECT_TRUE(log_contains("No Button pressed"));

  host.step_seconds(0.3f);
  host.tap_key(Key::Escape);
  ASSERT_TRUE(dialogs.showing());
  host.tap_key(Key::Left);
  EXPECT_EQ(dialogs.focused(), int(DialogAnswer::Accept));
  host.tap_key(Key::Enter);
  host.step();
  EXPECT_TRUE(host.platform().quit_requested);
}

}  // namespace
}  // namespace lk::test
