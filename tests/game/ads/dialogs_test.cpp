/*
 * Checks the dialogs and the skip notice, from the request that opens them to what an answer
 * causes. A request goes in through the ad service, the controller or the back key; the test then
 * answers by tap, key or a direct call and reads the result from the log, the opened addresses,
 * the quit flag, the ad network or the recorded page calls. Each test starts with boot(), because
 * the service and controller pointers are null until the scene is built. The platform is fixed
 * when the fixture is constructed, so other platforms need a fixture class of their own.
 */
#include "tests/game/ads/ads_fixture.h"

namespace lk::test {
namespace {

using Dialogs = AdsFixture;

class WebDialogs : public AdsFixture {
 protected:
  WebDialogs() : AdsFixture(PlatformId::WebPage) {}
};

// Takes one request through three states in order: no ad ready opens the video, a ready ad is
// offered first, and an earned walkthrough opens the video again. Each part depends on the state
// the one before it leaves.
TEST_F(Dialogs, WalkthroughOffersTheAdOnlyWhileOneIsReadyAndNotYetEarned) {
  boot();  // the network answers later: no rewarded ad loaded yet
  emp->ShowRewardedAds();
  ASSERT_TRUE(dialogs.showing());
  EXPECT_EQ(dialogs.current().title, "Need Help");
  EXPECT_EQ(dialogs.current().message, "Watch our Walkthrough for this Game");
  EXPECT_EQ(host.find("dialog/panel/neutral"), nullptr) << "an empty label draws no button";
  // An answer whose button was not drawn is refused, and the dialog stays open for the tap that
  // follows.
  EXPECT_FALSE(dialogs.answer(DialogAnswer::Neutral));
  host.tap("dialog/panel/accept");
  EXPECT_FALSE(dialogs.showing());
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://video.example/walkthrough");
  EXPECT_TRUE(log_contains("Watch Button pressed"));

  ASSERT_TRUE(host.run_until([&] { return EMP_Script::Walthrough_Ad_Ready; }, 5));
  emp->ShowRewardedAds();
  EXPECT_EQ(dialogs.current().title, "Watch Walkthrough");
  EXPECT_EQ(dialogs.current().message, "Are you ready to watch an ad completely to see a video?");
  host.tap("dialog/panel/decline");
  // Two frames are what a requested ad gets to appear in these tests, so an ad started by mistake
  // would be visible by now.
  host.step(2);
  EXPECT_TRUE(log_contains("No Button pressed"));
  EXPECT_EQ(ads.showing(), "") << "declining changes nothing";

  emp->ShowRewardedAds();
  ASSERT_TRUE(dialogs.answer(DialogAnswer::Accept));
  host.step(2);
  ASSERT_EQ(ads.showing(), EMP_Script::kRewarded);
  host.step_seconds(15.2f);
  ASSERT_TRUE(ads.close());
  host.step();
  emp->ShowRewardedAds();
  EXPECT_EQ(dialogs.current().title, "Need Help") << "once earned, the video opens directly";
}

TEST_F(Dialogs, RatingButtons) {
  struct Case {
    DialogAnswer answer;
    const char* log;
    bool opens;
  } cases[] = {{DialogAnswer::Accept, "Rate Button pressed", true},
               {DialogAnswer::Neutral, "Later Button pressed", false},
               {DialogAnswer::Decline, "No Button pressed", false}};
  boot();
  for (const Case& c : cases) {
    // The log and the opened addresses pile up across cases. Without clearing them, the address
    // opened by Accept would still be counted in the Neutral case, giving 1 instead of 0.
    clear_log();
    host.platform().opened_urls.clear();
    emp->Rating_Game();
    ASSERT_TRUE(dialogs.showing());
    EXPECT_EQ(dialogs.current().title, "Like this game?");
    EXPECT_EQ(dialogs.current().message, "Please rate to support future updates!");
    EXPECT_EQ(dialogs.current().labels[1], "later");
    ASSERT_TRUE(dialogs.answer(c.answer));
    EXPECT_TRUE(log_contains(c.log)) << c.log;
    EXPECT_EQ(host.platform().opened_urls.size(), c.opens ? 1u : 0u) << c.log;
    if (c.opens) {
      EXPECT_EQ(host.platform().opened_urls[0], "https://store.example/store/apps/details?id=com.latchkey.test");
    }
  }
}

TEST_F(Dialogs, BackKeyOpensOneExitDialogAndItsButtonsWork) {
  boot();
  host.tap_key(Key::Escape);
  ASSERT_TRUE(dialogs.showing());
  EXPECT_EQ(dialogs.current().title, "Exit Game");
  EXPECT_EQ(dialogs.current().message, "Do you really want to exit?");
  EXPECT_EQ(host.find("dialog/panel/neutral"), nullptr);
  // The next back press answers "No" and does not stack a second dialog.
  host.tap_key(Key::Escape);
  EXPECT_FALSE(dialogs.showing());
  EXPECT_EQ(dialogs.shown_count(), 1);
  EXPECT_TRUE(log_contains("No Button pressed"));
  EXPECT_FALSE(host.platform().quit_requested);

  // Keyboard: focus starts on "Yes"; Right moves to "No" (over the missing neutral button).
  host.tap_key(Key::Escape);
  ASSERT_TRUE(dialogs.showing());
  host.tap_key(Key::Right);
  EXPECT_EQ(dialogs.focused(), int(DialogAnswer::Decline));
  host.tap_key(Key::Left);
  // Enter confirms the focused button, so the quit request below also proves that Left went back
  // over the missing neutral button to "Yes".
  host.tap_key(Key::Enter);
  EXPECT_FALSE(dialogs.showing());
  EXPECT_TRUE(host.platform().quit_requested);
  EXPECT_TRUE(log_contains("Yes Button pressed"));
}

TEST_F(Dialogs, TheDialogLayerIsModalForThePointer) {
  struct Presses : Behaviour {
    std::vector<std::string> heard;
    void on_release(const PointerEvent&) override { heard.push_back("release"); }
    void on_cancel() override { heard.push_back("cancel"); }
  };
  boot();
  SceneNode& under = host.scene().root().add_child("under");
  under.add_collider().size = {200, 200};
  under.add_sprite().size = {200, 200};
  Presses& presses = under.add<Presses>();
  // A press held when the dialog opens (the back key while a finger is down) ends as a cancel:
  // its release must not act under the dialog.
  host.pointer_down({0, 0});
  // This frame lets the node receive the press first; otherwise there would be no held press for
  // the dialog to cancel.
  host.step();
  emp->Quit_fun();
  // The layer has to block at once, before another frame runs.
  EXPECT_NE(host.scene().ray_test({0, 0}), &under);
  host.step();
  host.pointer_up({0, 0});
  host.step();
  EXPECT_EQ(presses.heard, std::vector<std::string>{"cancel"});
  dialogs.answer(DialogAnswer::Decline);
  host.step();
  EXPECT_EQ(host.scene().ray_test({0, 0}), &under);
}

TEST_F(WebDialogs, WalkthroughDialogIsAndroidOnly) {
  boot();
  // On Android the same call opens a dialog even with no ad loaded, so here the platform alone
  // keeps it closed.
  emp->ShowRewardedAds();
  EXPECT_FALSE(dialogs.showing());
}

TEST_F(WebDialogs, SkipNoticeSlidesInOncePerRunAndSkipPlaysThePortalAd) {
  boot();
  global->skip_ad_alert_show();
  SceneNode& alert = host.node("inventory/ad_alert");
  EXPECT_FLOAT_EQ(alert.local_position.y, 4.1f);
  EXPECT_TRUE(log_contains("ad_alert......................"));
  host.step_seconds(1.05f);
  EXPECT_NEAR(alert.local_position.y, 3.13f, 1e-3);
  host.step_seconds(3.8f);
  EXPECT_NEAR(alert.local_position.y, 3.13f, 1e-3) << "the slide out starts 5 s after the slide in";
  host.step_seconds(1.3f);
  EXPECT_NEAR(alert.local_position.y, 5.f, 1e-3);
  EXPECT_TRUE(alert.active_self());
  host.step_seconds(3.9f);
  EXPECT_FALSE(alert.active_self());

  alert.set_active(true);
  // The notice starts at 4.1, so a height of 9 that survives the second call shows that it did not
  // start again.
  alert.local_position = {0, 9, 0};
  clear_log();
  global->skip_ad_alert_show();
  EXPECT_FLOAT_EQ(alert.local_position.y, 9);
  EXPECT_FALSE(log_contains("ad_alert"));

  global->skip_adfun();
  EXPECT_EQ(page.count("gd_ad_fun"), 1);
  EXPECT_TRUE(log_contains("gd...playing"));
}

// Only the web page plays an ad for a skip, so only there does the notice say so.
void expect_no_skip_notice_or_ad(Global* global, HeadlessHost& host, RecordingPageBridge& page) {
  // The web test sees the notice placed at 4.1 as soon as it starts, so any other height here
  // means it never began.
  global->skip_ad_alert_show();
  EXPECT_FALSE(Global::ad_alert_val);
  EXPECT_NE(host.node("inventory/ad_alert").local_position.y, 4.1f);
  global->skip_adfun();
  EXPECT_TRUE(page.calls.empty());
}

TEST_F(Dialogs, SkipNoticeAndSkipAdNeverOnAndroid) {
  boot();
  expect_no_skip_notice_or_ad(global, host, page);
}

class DesktopDialogs : public AdsFixture {
 protected:
  DesktopDialogs() : AdsFixture(PlatformId::Other) {}
};

TEST_F(DesktopDialogs, NoSkipNoticeWhereASkipPlaysNoAd) {
  boot();
  expect_no_skip_notice_or_ad(global, host, page);
}

}  // namespace
}  // namespace lk::test
