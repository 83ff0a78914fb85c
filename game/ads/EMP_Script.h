// EMP_Script: the ad service. Initialises the platform's ad network (retrying every 10 s while it
// fails), keeps an interstitial, a rewarded ad and a banner loaded, shows the first interstitial
// over the title's loading bar (or the house ad in its place), paces later interstitials after
// solved puzzles to one per 240 s, and unlocks the walkthrough when a rewarded ad is watched to
// the end. It also owns the walkthrough, rating and exit dialogs (EMP_Script_dialogs.cpp).
//
// While a full-screen ad is on screen the scene's time scale is 0. It returns to 1 when the ad
// completes, when showing fails, when the network no longer has a full-screen ad up, and at the
// latest after kWatchdogSeconds of real time, so a lost report can never freeze the game.
// Only full-screen placements touch the time scale; the banner reports on its own callbacks.
// A rewarded load is never started while one is in flight or a retry is pending, so repeated
// room activations while loads fail keep one retry chain, not one per activation. A load that
// has not reported within kLoadDeadlineSeconds (real time) counts as lost and is started again.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"
#include "host/services/ad_network.h"
#include "host/services/dialogs.h"

namespace lk {

class Global;

class EMP_Script : public Behaviour {
 public:
  static constexpr const char* kInterstitial = "Interstitial_Android";
  static constexpr const char* kRewarded = "Rewarded_Android";
  static constexpr const char* kBanner = "Banner_Android";
  // Where the banner goes; the scene check keeps controls out of it.
  static constexpr BannerPosition kBannerPosition = BannerPosition::TopLeft;
  static constexpr float kWatchdogSeconds = 120;
  static constexpr float kLoadDeadlineSeconds = 30;

  // ---- scene data
  std::string _androidGameId;
  std::string _iOSGameId;
  bool _testMode = true;
  // The store's page of a game: this address + "?id=" + application identifier.
  std::string store_details_url = "https://store.example/store/apps/details";

  // ---- run time
  std::string _gameId;

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;
  static inline bool walkthrough_enabled = false;
  static inline bool Walthrough_Ad_Ready = false;
  static inline bool ad_value = true;

  EMP_Script() = default;
  EMP_Script(const EMP_Script& other);
  static void bind(Binder<EMP_Script>& b);

  void on_create() override;
  void on_frame() override;
  void on_destroy() override;

  // ---- operations
  void load_ads();
  void InitializeAds();
  void OnInitializationComplete();
  void LoadInerstitialAd();
  void LoadRewardedAd();
  void LoadBannerAd();
  void ShowBannerAds();
  void load_ads_without_banner();
  void ShowFirstInterestialAds();
  void ShowInterestialAds();
  void Show_Walkthrough_RewardedAds();
  void ita_mid_call();
  void final_ita_Ad();
  void ad_value_fun();
  // Dialogs.
  void ShowRewardedAds();
  void Rating_Game();
  void Quit_fun();
  void Reward_climed();

  // ---- network reports (through the listener)
  void OnInitializationFailed(AdError error, const std::string& message);
  void OnAdLoaded(const std::string& placement);
  void OnAdFailedToLoad(const std::string& placement, AdError error, const std::string& message);
  void OnAdShowFailure(const std::string& placement, AdError error, const std::string& message);
  void OnAdShowStart(const std::string& placement);
  void OnAdShowClick(const std::string& placement);
  void OnAdShowComplete(const std::string& placement, AdCompletion state);

  // For tests: the time scale is held at 0 by a full-screen ad.
  bool time_frozen() const { return frozen_; }

 private:
  AdNetwork* network() const;
  DialogService* dialogs() const;
  void find_global();
  bool progress_bar_shown();
  void show_house_interstitial();
  void freeze();
  void unfreeze(const char* why);
  bool dialog(DialogRequest r, std::function<void(DialogAnswer)> done);

  std::shared_ptr<AdListener> listener_;
  bool frozen_ = false;
  double freeze_started_ = 0;
  double gone_since_ = -1;
  // Logs `line` at info level when `what` (the network, a placement) enters `state`, at debug
  // level when it reports the state it is already in: each change shows once in the log.
  void note_state(const std::string& what, const char* state, const std::string& line);
  std::map<std::string, std::string> states_;
  bool rewarded_loading_ = false;
  double rewarded_load_started_ = 0;  // real time of the load in flight
};

}  // namespace lk
