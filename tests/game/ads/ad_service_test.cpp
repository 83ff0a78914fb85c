#include "host/time/delayed.h"
#include "tests/game/ads/ads_fixture.h"

namespace lk::test {
namespace {

using Ads = AdsFixture;

int count_log(std::string_view text) {
  int n = 0;
  for (const LogLine& l : log_lines()) n += l.text.find(text) != std::string::npos;
  return n;
}

TEST_F(Ads, OfflineRetriesEveryTenSecondsAndTheHouseAdStandsInUntilTheNetworkAnswers) {
  ads.settings.offline = true;
  ads.settings.init_delay = 0;
  boot();
  host.step_seconds(1);
  EXPECT_EQ(ads.init_requests(), 1);
  EXPECT_EQ(ads.game_id(), "android-id");
  EXPECT_TRUE(ads.test_mode());
  EXPECT_TRUE(log_contains("Ads Initialization Failed: NETWORK_ERROR"));
  host.step_seconds(9.5f);
  EXPECT_EQ(ads.init_requests(), 2);
  host.step_seconds(10);
  EXPECT_EQ(ads.init_requests(), 3);
  EXPECT_FALSE(ads.banner_visible());

  emp->ShowFirstInterestialAds();
  EXPECT_TRUE(shown("My_Ads/My_Ita"));
  EXPECT_EQ(ads.showing(), "");

  ads.settings.offline = false;
  host.step_seconds(10);
  ASSERT_TRUE(ads.initialized());
  EXPECT_EQ(ads.init_requests(), 4);
  host.step_seconds(3.5f);
  EXPECT_TRUE(ads.loaded(EMP_Script::kInterstitial));
  EXPECT_TRUE(ads.loaded(EMP_Script::kRewarded));
  EXPECT_TRUE(EMP_Script::Walthrough_Ad_Ready);
  EXPECT_TRUE(ads.banner_visible());
  EXPECT_EQ(scale(), 1) << "the banner never stops the clock";
  host.step_seconds(60);
  EXPECT_EQ(ads.init_requests(), 4) << "no retries once initialised";
}

TEST_F(Ads, FirstInterstitialOnlyOverTheLoadingBarAndTimeStandsStillWhileItShows) {
  boot_loaded();
  // Nothing once play has started (before or after the first room's first frame) or while
  // the bar itself is off.
  struct Case {
    const char* what;
    bool play_started, bg_entered, bar_on;
  } refused[] = {
      {"play started from the title", true, false, true},
      {"play has reached the rooms", true, true, true},
      {"the bar is off", false, false, false},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Global::play_started = c.play_started;
    Global::Bg_Entered = c.bg_entered;
    host.node("Title/ProgressBar").set_active(c.bar_on);
    emp->ShowFirstInterestialAds();
    host.step();
    EXPECT_EQ(ads.showing(), "");
    EXPECT_FALSE(shown("My_Ads/My_Ita"));
  }
  Global::play_started = Global::Bg_Entered = false;
  host.node("Title/ProgressBar").set_active(true);

  emp->ShowFirstInterestialAds();
  host.step(2);
  ASSERT_EQ(ads.showing(), EMP_Script::kInterstitial);
  EXPECT_EQ(scale(), 0);
  // A running input gate does not expire under the ad.
  Global::mouse_enabled = false;
  invoke(global, &Global::mouse_enab_fun, 0.2f);
  host.step_seconds(3);
  EXPECT_FALSE(Global::mouse_enabled);
  EXPECT_FALSE(ads.close()) << "the interstitial's close button waits for its countdown";
  EXPECT_FALSE(host.find("ad_overlay/close")->active_self());
  host.step_seconds(2.5f);
  host.tap("ad_overlay/close");
  host.step();
  EXPECT_EQ(ads.showing(), "");
  EXPECT_EQ(scale(), 1);
  EXPECT_TRUE(log_contains("Ad Show Complete: Interstitial_Android COMPLETED"));
  host.step_seconds(0.25f);
  EXPECT_TRUE(Global::mouse_enabled);
  host.step_seconds(1.5f);
  EXPECT_TRUE(ads.loaded(EMP_Script::kInterstitial)) << "a completed interstitial loads the next";
}

// At start-up the promoted-games pop-up hides the whole title while it is open; the bar is
// still up under it, so the first interstitial (or the house ad in its place) still comes.
TEST_F(Ads, FirstInterstitialComesWhileThePopupHidesTheTitle) {
  boot_loaded();
  host.node("Title").set_active(false);
  emp->ShowFirstInterestialAds();
  host.step(2);
  EXPECT_EQ(ads.showing(), EMP_Script::kInterstitial);
  ads.vanish();
  host.step_seconds(1.2f);
  ASSERT_EQ(ads.showing(), "");

  ads.settings.show_fails = true;
  emp->LoadInerstitialAd();
  host.step_seconds(2);
  emp->ShowFirstInterestialAds();
  host.step(2);
  EXPECT_TRUE(host.node("My_Ads/My_Ita").active_self()) << "the house ad stands in under the pop-up";
}

TEST_F(Ads, AFailedShowRestoresTimeAndPutsTheHouseAdOverTheLoadingBar) {
  boot_loaded();
  ads.settings.show_fails = true;
  emp->ShowFirstInterestialAds();
  host.step(2);
  EXPECT_EQ(scale(), 1);
  EXPECT_TRUE(shown("My_Ads/My_Ita"));
  EXPECT_TRUE(log_contains("Error showing Ad Unit Interstitial_Android: INTERNAL_ERROR"));
}

TEST_F(Ads, TimeRunsAgainWhenAnAdNeverReportsItsEnd) {
  boot_loaded();
  emp->ShowInterestialAds();
  host.step(2);
  ASSERT_EQ(scale(), 0);
  ads.vanish();
  host.step_seconds(1.2f);
  EXPECT_EQ(scale(), 1);
  EXPECT_FALSE(emp->time_frozen());

  // An ad that stays on screen and never ends is given up after 120 s of real time.
  ads.settings.interstitial_seconds = 1000;
  emp->LoadInerstitialAd();
  host.step_seconds(2);
  emp->ShowInterestialAds();
  host.step(2);
  ASSERT_EQ(scale(), 0);
  host.step_seconds(119);
  EXPECT_EQ(scale(), 0);
  host.step_seconds(1.5f);
  EXPECT_EQ(scale(), 1);
  EXPECT_TRUE(log_contains("did not report its end within 120 s"));
}

TEST_F(Ads, PacedInterstitialsAtMostOncePer240Seconds) {
  boot_loaded();
  emp->ita_mid_call();
  EXPECT_TRUE(shown("Ad_Loader"));
  host.step_seconds(2.9f);
  EXPECT_EQ(ads.showing(), "");
  host.step_seconds(0.2f);
  EXPECT_FALSE(shown("Ad_Loader"));
  ASSERT_EQ(ads.showing(), EMP_Script::kInterstitial);
  host.step_seconds(5.5f);
  ASSERT_TRUE(ads.close());
  host.step_seconds(2);

  // 240 s of game time must pass; the seconds under the ad do not count.
  host.step_seconds(100);
  emp->ita_mid_call();
  EXPECT_FALSE(shown("Ad_Loader"));
  host.step_seconds(5);
  EXPECT_EQ(ads.showing(), "");
  host.step_seconds(130);
  emp->ita_mid_call();
  EXPECT_TRUE(shown("Ad_Loader"));
  host.step_seconds(3.1f);
  EXPECT_EQ(ads.showing(), EMP_Script::kInterstitial);

  // Without a loaded interstitial only the card shows.
  ASSERT_TRUE(host.run_until([&] { return ads.close(); }, 10));
  ads.settings.fill = false;
  EMP_Script::ad_value = true;
  host.step_seconds(2);
  emp->ita_mid_call();
  host.step_seconds(3.1f);
  EXPECT_EQ(ads.showing(), "");
  EXPECT_FALSE(shown("Ad_Loader"));
  EXPECT_EQ(scale(), 1);
}

TEST_F(Ads, RewardedClosedEarlyReloadsAndWatchedToTheEndUnlocksTheWalkthrough) {
  boot_loaded();
  const int loads = ads.load_requests(EMP_Script::kRewarded);
  emp->Show_Walkthrough_RewardedAds();
  host.step(2);
  ASSERT_EQ(ads.showing(), EMP_Script::kRewarded);
  EXPECT_EQ(scale(), 0);
  host.step_seconds(5);
  host.tap("ad_overlay/close");
  host.step();
  EXPECT_EQ(scale(), 1);
  EXPECT_FALSE(EMP_Script::walkthrough_enabled);
  EXPECT_EQ(ads.load_requests(EMP_Script::kRewarded), loads + 1);
  EXPECT_FALSE(log_contains("rewared Player"));

  host.step_seconds(1.5f);
  emp->Show_Walkthrough_RewardedAds();
  host.step(2);
  ASSERT_EQ(ads.showing(), EMP_Script::kRewarded);
  host.step_seconds(15.2f);
  ASSERT_TRUE(ads.close());
  host.step();
  EXPECT_TRUE(EMP_Script::walkthrough_enabled);
  EXPECT_TRUE(log_contains("rewared Player"));
  EXPECT_EQ(scale(), 1);
}

TEST_F(Ads, FailingRewardedLoadsKeepOneRetryChainHoweverOftenRoomsAskAgain) {
  boot_loaded();
  ads.settings.fill = false;
  emp->Show_Walkthrough_RewardedAds();  // consumes the loaded ad; the reload will fail
  host.step(2);
  ASSERT_TRUE(host.run_until([&] { return ads.close(); }, 20));
  host.step();
  const int before = ads.load_requests(EMP_Script::kRewarded);
  for (int i = 0; i < 30; ++i) {
    emp->OnInitializationComplete();
    host.step_seconds(1);
  }
  // A request while a load is in flight is dropped: at most one load per request.
  const int during = ads.load_requests(EMP_Script::kRewarded) - before;
  EXPECT_LE(during, 30);
  // Afterwards a single chain remains: one load every 5 s plus its 1 s of loading.
  host.step_seconds(60);
  const int after = ads.load_requests(EMP_Script::kRewarded) - before - during;
  EXPECT_GE(after, 9);
  EXPECT_LE(after, 11);
  EXPECT_TRUE(EMP_Script::Walthrough_Ad_Ready) << "the flag is never cleared";
}

// A rewarded load whose report never comes must not block loading for the rest of the run:
// requests within the deadline start nothing, after it the load starts again and can succeed.
TEST_F(Ads, ARewardedLoadThatNeverReportsIsStartedAgainAfterItsDeadline) {
  boot_loaded();
  ads.settings.load_reports = false;
  emp->Show_Walkthrough_RewardedAds();  // consumes the loaded ad; its reload never reports
  host.step(2);
  ASSERT_TRUE(host.run_until([&] { return ads.close(); }, 20));
  host.step();
  const int before = ads.load_requests(EMP_Script::kRewarded);
  ads.settings.load_reports = true;
  for (int i = 0; i < 28; ++i) {
    emp->OnInitializationComplete();  // a room asks again
    host.step_seconds(1);
  }
  EXPECT_EQ(ads.load_requests(EMP_Script::kRewarded), before) << "no second load while one is in flight";
  EXPECT_FALSE(ads.loaded(EMP_Script::kRewarded));
  host.step_seconds(3);
  EXPECT_EQ(ads.load_requests(EMP_Script::kRewarded), before + 1) << "the lost load is started again";
  EXPECT_TRUE(log_contains("did not report within 30 s", LogLevel::Warning));
  host.step_seconds(1.5f);
  EXPECT_TRUE(ads.loaded(EMP_Script::kRewarded));
  emp->Show_Walkthrough_RewardedAds();
  host.step();
  EXPECT_EQ(ads.showing(), EMP_Script::kRewarded) << "the walkthrough's ad can be watched again";
}

// Each room activation reports the network ready again and a failing load retries every 5 s;
// the info log shows each change of state once, the repeats are debug lines.
TEST_F(Ads, EachNetworkStateChangeIsLoggedOnceAtInfoLevel) {
  boot_loaded();
  for (int i = 0; i < 4; ++i) {
    emp->OnInitializationComplete();
    host.step_seconds(1);
  }
  ads.settings.fill = false;
  emp->Show_Walkthrough_RewardedAds();
  host.step(2);
  ASSERT_TRUE(host.run_until([&] { return ads.close(); }, 20));
  host.step_seconds(30);  // the reload fails every 5 s
  auto info_count = [](std::string_view text) {
    int n = 0;
    for (const LogLine& l : log_lines()) n += l.level == LogLevel::Info && l.text.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(info_count("Ads initialization complete."), 1);
  EXPECT_GE(count_log("Ads initialization complete."), 5) << "the repeats stay in the log at debug level";
  EXPECT_EQ(info_count(std::string("Ad Loaded: ") + EMP_Script::kRewarded), 1);
  EXPECT_EQ(info_count(std::string("Error showing Ad Unit ") + EMP_Script::kRewarded), 1);
  EXPECT_GE(count_log(std::string("Error showing Ad Unit ") + EMP_Script::kRewarded), 5);
  ads.settings.fill = true;
  host.step_seconds(6);
  EXPECT_EQ(info_count(std::string("Ad Loaded: ") + EMP_Script::kRewarded), 2) << "loaded again after failing";
}

TEST_F(Ads, ReportsForADestroyedServiceAreDropped) {
  boot();
  host.scene().destroy(emp->node());
  host.step_seconds(3);
  EXPECT_EQ(count_log("Ads initialization complete."), 0);
  EXPECT_EQ(scale(), 1);
}

// The live reload hands one network a new scene and frees the old one, whose service never
// forgot its listener: the reports due to it and the ad it showed must not outlive it.
TEST_F(Ads, ANewSceneDropsWhatTheNetworkOwedTheOldOne) {
  boot_loaded();
  struct Recorder : AdListener {
    int heard = 0;
    void on_ad_loaded(const std::string&) override { ++heard; }
    void on_show_start(const std::string&) override { ++heard; }
  } old_listener;
  ads.load(EMP_Script::kRewarded, &old_listener);
  ads.show(EMP_Script::kInterstitial, &old_listener);
  ASSERT_EQ(ads.showing(), EMP_Script::kInterstitial);

  HeadlessHost next(PlatformId::Android);
  next.scene().root().add_child("empty");
  ads.attach(next.scene());
  next.start();
  next.step_seconds(3);
  EXPECT_EQ(old_listener.heard, 0);
  EXPECT_EQ(ads.showing(), "") << "the ad went with the old scene's overlay";
  AdListener fresh;
  ads.show(EMP_Script::kRewarded, &fresh);
  EXPECT_EQ(ads.showing(), EMP_Script::kRewarded);
}

}  // namespace
}  // namespace lk::test
