// A small scene for the ad service: the controller, the title's loading bar, the house ad, the
// loader card, the web skip notice and the ad service, on a platform with the simulated network
// and the engine's dialogs.
#pragma once

#include <gtest/gtest.h>

#include "game/ads/EMP_Script.h"
#include "game/core/Global.h"
#include "game/register.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/services/dialogs.h"
#include "host/services/page_bridge.h"
#include "host/services/simulated_ads.h"

namespace lk::test {

class RecordingPageBridge : public PageBridge {
 public:
  std::vector<std::string> calls;
  void call(const char* fn) override { calls.emplace_back(fn); }
  int count(std::string_view fn) const { return int(std::count(calls.begin(), calls.end(), fn)); }
};

class AdsFixture : public ::testing::Test {
 protected:
  explicit AdsFixture(PlatformId id = PlatformId::Android) : host(id) {}

  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    clear_log();
    set_log_echo(false);
    host.platform().page_bridge = &page;
  }
  void TearDown() override { set_log_echo(true); }

  void build() {
    Scene& s = host.scene();
    SceneNode& root = s.root();
    global = &root.add<Global>();
    global->testing = false;
    global->youtube = "video.example/walkthrough";
    SceneNode& title = root.add_child("Title");
    title.add_child("ProgressBar");
    root.add_child("My_Ads").add_child("My_Ita").set_active(false);
    root.add_child("Ad_Loader").set_active(false);
    root.add_child("inventory").add_child("ad_alert");
    SceneNode& emp_node = root.add_child("EMP");
    emp = &emp_node.add<EMP_Script>();
    emp->_androidGameId = "android-id";
    emp->_iOSGameId = "ios-id";
    global->EMP_Script = &emp_node;
    ads.attach(s);
    dialogs.attach(s);
    host.platform().ad_network = &ads;
    host.platform().dialog_service = &dialogs;
  }
  void boot() {
    build();
    host.start();
    host.step(2);
  }
  // Boots and waits until the network is initialised and both full-screen ads are loaded.
  void boot_loaded() {
    boot();
    ASSERT_TRUE(
        host.run_until([&] { return ads.loaded(EMP_Script::kInterstitial) && ads.loaded(EMP_Script::kRewarded); }, 5));
  }
  bool shown(std::string_view path) { return host.node(path).active_in_hierarchy(); }
  float scale() { return host.scene().time_scale(); }

  HeadlessHost host;
  SimulatedAdNetwork ads;
  EngineDialogs dialogs;
  RecordingPageBridge page;
  Global* global = nullptr;
  EMP_Script* emp = nullptr;
};

}  // namespace lk::test
