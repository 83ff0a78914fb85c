// The advertising network as the game sees it: initialise once, load and show placements by
// name, and a banner. Results arrive through an AdListener, always later than the call that
// caused them and always on the main thread inside a frame (an implementation wrapping a real
// SDK marshals its callbacks with Scene::post), so a listener may touch game state freely.
// The banner reports through its own callbacks and never through the full-screen listener.
#pragma once

#include <functional>
#include <string>

#include "host/math.h"

namespace lk {

enum class AdError { NotInitialized, NotReady, NoFill, Network, Internal, AlreadyShowing };
enum class AdCompletion { Skipped, Completed, Unknown };
enum class BannerPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight };

// Size of the standard banner in canvas units, and where it lies on a canvas of `canvas` units
// centred on the origin (y up) at position `p`.
constexpr Vec2 kBannerSize{320, 50};
Rect banner_rect(BannerPosition p, Vec2 canvas, Vec2 size = kBannerSize);

const char* ad_error_name(AdError e);
const char* ad_completion_name(AdCompletion c);

class AdListener {
 public:
  virtual ~AdListener() = default;
  virtual void on_initialization_complete() {}
  virtual void on_initialization_failed(AdError, const std::string& /*message*/) {}
  virtual void on_ad_loaded(const std::string& /*placement*/) {}
  virtual void on_ad_load_failed(const std::string& /*placement*/, AdError, const std::string& /*message*/) {}
  virtual void on_show_failed(const std::string& /*placement*/, AdError, const std::string& /*message*/) {}
  virtual void on_show_start(const std::string& /*placement*/) {}
  virtual void on_show_click(const std::string& /*placement*/) {}
  virtual void on_show_complete(const std::string& /*placement*/, AdCompletion) {}
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual bool initialized() const = 0;
  // Reports to `listener` once: complete, or failed (the caller may try again later).
  virtual void initialize(const std::string& game_id, bool test_mode, AdListener* listener) = 0;
  virtual void load(const std::string& placement, AdListener* listener) = 0;
  // Shows a loaded full-screen placement; a placement that is not loaded reports show failed.
  virtual void show(const std::string& placement, AdListener* listener) = 0;
  virtual void set_banner_position(BannerPosition p) = 0;
  virtual void load_banner(const std::string& placement, std::function<void()> loaded,
                           std::function<void(const std::string&)> error) = 0;
  virtual void show_banner(const std::string& placement) = 0;
  virtual void hide_banner() = 0;
  // A full-screen ad is on screen now.
  virtual bool showing_full_screen() const = 0;
  // Drops every pending report to `listener` (call before the listener goes away).
  virtual void forget(AdListener* listener) = 0;
};

}  // namespace lk
