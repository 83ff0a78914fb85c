/*
 * Asks the platform's ad network to load and show ads, and lets its reports decide what happens
 * next. Requests other than the banner's carry one shared listener, whose callbacks lead back into
 * the OnAd methods; these set the flags for the next load, the time scale and the walkthrough.
 * Delayed calls chain the slower steps, such as retries and the pause before an interstitial.
 * on_frame is the backstop, measuring real time for reports that do not arrive. The network is
 * looked up anew by each operation and may be null.
 */
#include "game/ads/EMP_Script.h"

#include "game/core/Global.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

namespace {

// Forwards network reports to the behaviour while it exists; reports for a destroyed behaviour
// are dropped.
class Listener : public AdListener {
 public:
  explicit Listener(EMP_Script* owner) : owner_(owner) {}
  void on_initialization_complete() override {
    if (auto* o = owner_.get()) o->OnInitializationComplete();
  }
  void on_initialization_failed(AdError e, const std::string& m) override {
    if (auto* o = owner_.get()) o->OnInitializationFailed(e, m);
  }
  void on_ad_loaded(const std::string& p) override {
    if (auto* o = owner_.get()) o->OnAdLoaded(p);
  }
  void on_ad_load_failed(const std::string& p, AdError e, const std::string& m) override {
    if (auto* o = owner_.get()) o->OnAdFailedToLoad(p, e, m);
  }
  void on_show_failed(const std::string& p, AdError e, const std::string& m) override {
    if (auto* o = owner_.get()) o->OnAdShowFailure(p, e, m);
  }
  void on_show_start(const std::string& p) override {
    if (auto* o = owner_.get()) o->OnAdShowStart(p);
  }
  void on_show_click(const std::string& p) override {
    if (auto* o = owner_.get()) o->OnAdShowClick(p);
  }
  void on_show_complete(const std::string& p, AdCompletion c) override {
    if (auto* o = owner_.get()) o->OnAdShowComplete(p, c);
  }

 private:
  // Not a plain pointer, so each callback must call get() and test the result before using it.
  BehaviourRef<EMP_Script> owner_;
};

// Compares contents, not pointers. Start and complete reports both ask this, so a freeze and its
// release apply to the same placements.
bool full_screen(const std::string& placement) {
  return placement == EMP_Script::kInterstitial || placement == EMP_Script::kRewarded;
}

}  // namespace

// Copies the scene data and the chosen game id; listener, freeze, load and log state start at
// their defaults. A copied listener would report to the original, and a copied frozen_ would
// release a freeze the copy never began.
EMP_Script::EMP_Script(const EMP_Script& o)
    : Behaviour(o),
      _androidGameId(o._androidGameId),
      _iOSGameId(o._iOSGameId),
      _testMode(o._testMode),
      store_details_url(o.store_details_url),
      _gameId(o._gameId) {}

// Scene data finds members by these strings, so a member may be renamed in C++ as long as its
// string stays. _gameId is left out because InitializeAds derives it.
void EMP_Script::bind(Binder<EMP_Script>& b) {
  b.field("_androidGameId", &EMP_Script::_androidGameId)
      .field("_iOSGameId", &EMP_Script::_iOSGameId)
      .field("_testMode", &EMP_Script::_testMode)
      .field("store_details_url", &EMP_Script::store_details_url);
  b.op("load_ads", &EMP_Script::load_ads)
      .op("InitializeAds", &EMP_Script::InitializeAds)
      .op("OnInitializationComplete", &EMP_Script::OnInitializationComplete)
      .op("LoadInerstitialAd", &EMP_Script::LoadInerstitialAd)
      .op("LoadRewardedAd", &EMP_Script::LoadRewardedAd)
      .op("LoadBannerAd", &EMP_Script::LoadBannerAd)
      .op("ShowBannerAds", &EMP_Script::ShowBannerAds)
      .op("load_ads_without_banner", &EMP_Script::load_ads_without_banner)
      .op("ShowFirstInterestialAds", &EMP_Script::ShowFirstInterestialAds)
      .op("ShowInterestialAds", &EMP_Script::ShowInterestialAds)
      .op("Show_Walkthrough_RewardedAds", &EMP_Script::Show_Walkthrough_RewardedAds)
      .op("ita_mid_call", &EMP_Script::ita_mid_call)
      .op("final_ita_Ad", &EMP_Script::final_ita_Ad)
      .op("ad_value_fun", &EMP_Script::ad_value_fun)
      .op("ShowRewardedAds", &EMP_Script::ShowRewardedAds)
      .op("Rating_Game", &EMP_Script::Rating_Game)
      .op("Quit_fun", &EMP_Script::Quit_fun)
      .op("Reward_climed", &EMP_Script::Reward_climed);
  // Statics outlive any one instance, so this restores the values their declarations give. A new
  // class-wide value needs a line here too.
  b.reset([] {
    Global = BehaviourRef<lk::Global>();
    walkthrough_enabled = false;
    Walthrough_Ad_Ready = false;
    ad_value = true;
  });
}

// ---- lifecycle ------------------------------------------------------------------------------

void EMP_Script::on_create() { listener_ = std::make_shared<Listener>(this); }

void EMP_Script::on_frame() {
  // Real time: the scaled clock stands still while frozen.
  const double now = scene().clock().unscaled_time;
  if (rewarded_loading_ && now - rewarded_load_started_ >= kLoadDeadlineSeconds) {
    log_warning("EMP_Script: the rewarded ad load did not report within 30 s; loading again");
    // Must be cleared first, as LoadRewardedAd returns at once while it is set. A load begun at
    // 100 s is given up at 130 s.
    rewarded_loading_ = false;
    LoadRewardedAd();
  }
  if (!frozen_) return;
  AdNetwork* net = network();
  if (net && net->showing_full_screen()) {
    // An ad still on screen cancels a one-second wait already begun, so separate short gaps do not
    // add up.
    gone_since_ = -1;
    if (now - freeze_started_ >= kWatchdogSeconds) unfreeze("a full-screen ad did not report its end within 120 s");
    return;
  }
  // The end report normally follows within a frame; give it a second before acting without it.
  if (gone_since_ < 0) gone_since_ = now;
  // If the ad is first seen gone at 12.0 s, time is released on the first frame at or after 13.0
  // s. A completion report in between clears frozen_, and this line is not reached.
  if (now - gone_since_ >= 1.0) unfreeze("no full-screen ad is on screen any more");
}

void EMP_Script::on_destroy() {
  // The network was given a raw pointer, so it must drop it before listener_ is released with this
  // object.
  if (AdNetwork* net = network(); net && listener_) net->forget(listener_.get());
  // No later on_frame could end the freeze, and the scene would stay at time scale 0.
  if (frozen_) unfreeze("the ad service went away");
}

// ---- operations -----------------------------------------------------------------------------

void EMP_Script::load_ads() {
  find_global();
  AdNetwork* net = network();
  if (!net) {
    log_warning("EMP_Script: this platform has no ad network");
    return;
  }
  if (!net->initialized()) {
    InitializeAds();
  } else {
    log_debug("Advertisement is Initialized");
    // An initialised network skips initialisation, so the completion step is run by hand to
    // request the ads.
    OnInitializationComplete();
  }
}

void EMP_Script::InitializeAds() {
  log_debug("Start Initialized");
  find_global();
  AdNetwork* net = network();
  if (!net) return;
  // Every platform except the iPhone takes the Android id.
  _gameId = scene().platform_id() == PlatformId::IPhone ? _iOSGameId : _androidGameId;
  net->initialize(_gameId, _testMode, listener_.get());
}

void EMP_Script::OnInitializationComplete() {
  note_state("network", "ready", "Ads initialization complete.");
  AdNetwork* net = network();
  // This method is also a bound operation, so it can run before the network is ready and has to
  // check for itself.
  if (!net || !net->initialized()) return;
  LoadInerstitialAd();
  LoadBannerAd();
  LoadRewardedAd();
  invoke(this, &EMP_Script::ShowBannerAds, 2.f);
}

void EMP_Script::OnInitializationFailed(AdError error, const std::string& message) {
  note_state("network", "failed", std::string("Ads Initialization Failed: ") + ad_error_name(error) + " - " + message);
  // One retry chain, however often initialisation was asked for meanwhile.
  if (!is_invoking(this, &EMP_Script::InitializeAds)) invoke(this, &EMP_Script::InitializeAds, 10.f);
}

void EMP_Script::LoadInerstitialAd() {
  AdNetwork* net = network();
  // Loads of this placement are not tracked: each call asks the network again.
  if (net && net->initialized()) net->load(kInterstitial, listener_.get());
}

void EMP_Script::LoadRewardedAd() {
  AdNetwork* net = network();
  if (!net || !net->initialized()) return;
  if (rewarded_loading_) return;
  // This load takes the place of a waiting retry, which would otherwise fire later and ask once
  // more.
  cancel_invoke(this, &EMP_Script::LoadRewardedAd);
  // Set before load() so that a report delivered during the call can clear it; set afterwards, it
  // would block new loads until the deadline.
  rewarded_loading_ = true;
  rewarded_load_started_ = scene().clock().unscaled_time;
  net->load(kRewarded, listener_.get());
}

void EMP_Script::LoadBannerAd() {
  AdNetwork* net = network();
  if (!net) return;
  net->set_banner_position(kBannerPosition);
  // The callback may run after this behaviour is destroyed, so it captures a reference it can test
  // instead of this.
  BehaviourRef<EMP_Script> self(this);
  net->load_banner(
      kBanner,
      [self] {
        if (EMP_Script* s = self.get()) s->ShowBannerAds();
      },
      [](const std::string&) {});
}

void EMP_Script::ShowBannerAds() {
  AdNetwork* net = network();
  if (net && net->initialized()) net->show_banner(kBanner);
}

void EMP_Script::load_ads_without_banner() {
  note_state("network", "ready", "Ads initialization complete.");
  AdNetwork* net = network();
  if (!net || !net->initialized()) return;
  LoadInerstitialAd();
  LoadRewardedAd();
}

// If the network accepts the request but showing then fails, OnAdShowFailure brings up the house
// ad while the bar is still shown.
void EMP_Script::ShowFirstInterestialAds() {
  if (!progress_bar_shown()) return;
  AdNetwork* net = network();
  if (net && net->initialized())
    net->show(kInterstitial, listener_.get());
  else
    show_house_interstitial();
}

void EMP_Script::ShowInterestialAds() {
  AdNetwork* net = network();
  if (net && net->initialized()) net->show(kInterstitial, listener_.get());
}

void EMP_Script::Show_Walkthrough_RewardedAds() {
  AdNetwork* net = network();
  if (net && net->initialized()) net->show(kRewarded, listener_.get());
}

// Called at 0 s, this shows the card, asks for the ad at 3 s and reopens the gate at 240 s; a call
// at 100 s does nothing. The interval runs from the call, whether or not an ad appears.
void EMP_Script::ita_mid_call() {
  if (!ad_value) return;
  if (SceneNode* card = scene().find("Ad_Loader")) card->set_active(true);
  invoke(this, &EMP_Script::final_ita_Ad, 3.f);
  ad_value = false;
  invoke(this, &EMP_Script::ad_value_fun, 240.f);
}

void EMP_Script::final_ita_Ad() {
  if (SceneNode* card = scene().find("Ad_Loader")) card->set_active(false);
  ShowInterestialAds();
}

void EMP_Script::ad_value_fun() { ad_value = true; }

// ---- network reports ----------------------------------------------------------------------

void EMP_Script::note_state(const std::string& what, const char* state, const std::string& line) {
  // A new key starts as an empty string, so its first report counts as a change. Reports of
  // loaded, loaded, failed are logged at info, debug, info. Only the state is compared, so a
  // second failure with another error text stays at debug.
  std::string& last = states_[what];
  if (last == state) return log_debug(line);
  last = state;
  log_info(line);
}

void EMP_Script::OnAdLoaded(const std::string& placement) {
  note_state(placement, "loaded", "Ad Loaded: " + placement);
  if (placement == kRewarded) {
    rewarded_loading_ = false;
    Walthrough_Ad_Ready = true;
  }
}

void EMP_Script::OnAdFailedToLoad(const std::string& placement, AdError error, const std::string& message) {
  note_state(placement, "failed", "Error showing Ad Unit " + placement + ": " + ad_error_name(error) + " - " + message);
  // Only the rewarded placement is retried here; other load failures are just logged.
  if (placement != kRewarded) return;
  // Cleared before the retry is set, or the delayed LoadRewardedAd would return without loading.
  rewarded_loading_ = false;
  if (!is_invoking(this, &EMP_Script::LoadRewardedAd)) invoke(this, &EMP_Script::LoadRewardedAd, 5.f);
}

void EMP_Script::OnAdShowFailure(const std::string& placement, AdError error, const std::string& message) {
  log_info("Error showing Ad Unit " + placement + ": " + ad_error_name(error) + " - " + message);
  if (frozen_) unfreeze("showing failed");
  if (placement == kRewarded) {
    // A failed show is followed by a fresh load; the house ad below stands in only during the
    // loading bar, not in play.
    LoadRewardedAd();
  } else if (placement == kInterstitial && progress_bar_shown()) {
    show_house_interstitial();
  }
}

void EMP_Script::OnAdShowStart(const std::string& placement) {
  note_state(placement, "showing", "Ad Show Start: " + placement);
  // Time stops on the start report, not on the request, so a show that never starts does not
  // freeze the scene.
  if (full_screen(placement)) freeze();
}

void EMP_Script::OnAdShowClick(const std::string& placement) { log_debug("Ad Show Click: " + placement); }

void EMP_Script::OnAdShowComplete(const std::string& placement, AdCompletion state) {
  log_info("Ad Show Complete: " + placement + " " + ad_completion_name(state));
  // Null marks the normal end, which logs no warning.
  if (full_screen(placement)) unfreeze(nullptr);
  if (placement == kRewarded) {
    if (state == AdCompletion::Completed) {
      log_debug("rewared Player");
      LoadInerstitialAd();
      // From now on ShowRewardedAds offers the video without an ad, so this branch loads no
      // further rewarded ad; one not watched to the end is replaced below.
      walkthrough_enabled = true;
    } else {
      LoadRewardedAd();
    }
  }
  if (placement == kInterstitial) LoadInerstitialAd();
  ShowBannerAds();
}

// ---- helpers ------------------------------------------------------------------------------

AdNetwork* EMP_Script::network() const {
  Platform* p = scene().platform();
  return p ? p->ads() : nullptr;
}

DialogService* EMP_Script::dialogs() const {
  Platform* p = scene().platform();
  return p ? p->dialogs() : nullptr;
}

void EMP_Script::find_global() {
  // Inside the class, Global is the static reference, so the type has to be written lk::Global.
  if (!Global) Global = lk::Global::find_global(node());
}

// The loading bar counts as shown while its own flag is set and play has not started. Its
// parents are not asked: the promoted-games pop-up hides the whole title while it is open at
// start-up, and the first interstitial must not be lost under it. The bar's flag stays set
// after play hides the title, so play having started is tested on its own.
bool EMP_Script::progress_bar_shown() {
  // A scene without this node counts as not showing the bar.
  SceneNode* bar = scene().find("Title/ProgressBar");
  return bar && bar->active_self() && !lk::Global::play_started && !lk::Global::Bg_Entered;
}

void EMP_Script::show_house_interstitial() {
  if (SceneNode* ita = scene().find("My_Ads/My_Ita")) ita->set_active(true);
}

void EMP_Script::freeze() {
  // A second start report during a freeze keeps the first start time, so the watchdog's 120 s are
  // not extended.
  if (!frozen_) freeze_started_ = scene().clock().unscaled_time;
  frozen_ = true;
  gone_since_ = -1;
  scene().set_time_scale(0);
}

void EMP_Script::unfreeze(const char* why) {
  if (why) log_warning(std::string("EMP_Script: time runs again: ") + why);
  frozen_ = false;
  // Sets the scale to 1 and does not restore an earlier value.
  scene().set_time_scale(1);
}

}  // namespace lk
