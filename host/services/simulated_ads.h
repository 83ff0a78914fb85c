// A stand-in advertising network drawn by the engine, for builds without a real network and for
// tests. Its settings choose every outcome: initialisation failing (offline), fill, load delay
// and show failure. A full-screen ad is a layer under the scene root named "ad_overlay":
//   interstitial: a countdown, then the "close" button (closing reports Completed);
//   rewarded: "close" from the start; closed before the countdown ends reports Skipped, after it
//   Completed.
// The banner is a small node "ad_banner" at the chosen corner; it never reports to a listener.
// Time runs on the real (unscaled) clock, since the game stops its own clock during an ad.
// Every report is delivered from the frame after the call that caused it, never inside it.
//
//   SimulatedAdNetwork ads; ads.attach(scene); platform.ad_network = &ads;
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/scene/node.h"
#include "host/services/ad_network.h"

namespace lk {

class Scene;

struct SimulatedAdSettings {
  bool offline = false;  // initialisation fails (and every retry while it stays set)
  float init_delay = 0.5f;
  bool fill = true;  // loads succeed
  float load_delay = 1.0f;
  bool load_reports = true;  // false: a load never reports back (a lost SDK callback)
  bool show_fails = false;   // show reports failure even when loaded
  float interstitial_seconds = 5;
  float rewarded_seconds = 15;
};

class SimulatedAdNetwork : public AdNetwork {
 public:
  SimulatedAdSettings settings;

  // Builds the driver node in `scene` (ticks and draws there). Call again after a scene change.
  void attach(Scene& scene);

  bool initialized() const override { return initialized_; }
  void initialize(const std::string& game_id, bool test_mode, AdListener* listener) override;
  void load(const std::string& placement, AdListener* listener) override;
  void show(const std::string& placement, AdListener* listener) override;
  void set_banner_position(BannerPosition p) override { banner_pos_ = p; }
  void load_banner(const std::string& placement, std::function<void()> loaded,
                   std::function<void(const std::string&)> error) override;
  void show_banner(const std::string& placement) override;
  void hide_banner() override;
  bool showing_full_screen() const override { return !showing_.empty(); }
  void forget(AdListener* listener) override;

  // ---- for tests and tools
  const std::string& showing() const { return showing_; }  // placement on screen, or ""
  float seconds_left() const { return countdown_; }
  bool close_available() const;
  // Presses "close" as the player would; false when it is not there yet.
  bool close();
  // Ends the ad without a report, as a crashed SDK or a killed app would.
  void vanish();
  bool loaded(const std::string& placement) const;
  bool banner_visible() const;
  const std::string& game_id() const { return game_id_; }
  bool test_mode() const { return test_mode_; }
  int load_requests(const std::string& placement) const;
  int init_requests() const { return init_requests_; }

  void tick(float real_dt);

 private:
  struct Report {
    float at;  // real seconds since attach
    AdListener* to;
    std::function<void(AdListener&)> fn;
  };
  void report(float delay, AdListener* to, std::function<void(AdListener&)> fn);
  void open_overlay(const std::string& placement);
  void finish(AdCompletion c);
  void place_banner();

  Scene* scene_ = nullptr;
  NodeRef driver_, overlay_, banner_;
  float now_ = 0;
  std::vector<Report> reports_, delivering_;
  bool initialized_ = false, initializing_ = false, test_mode_ = false;
  std::string game_id_;
  int init_requests_ = 0;
  std::map<std::string, bool, std::less<>> loaded_;
  std::map<std::string, int, std::less<>> load_requests_;
  std::string showing_;
  AdListener* show_listener_ = nullptr;
  float countdown_ = 0;
  bool banner_loaded_ = false, banner_wanted_ = false;
  std::function<void()> banner_done_;
  std::function<void(const std::string&)> banner_error_;
  float banner_due_ = -1;
  bool banner_will_fill_ = false;
  BannerPosition banner_pos_ = BannerPosition::TopLeft;
};

}  // namespace lk
