/*
 * Plays an ad network inside the scene, with outcomes and delays taken from `settings`. Requests
 * change state and queue reports stamped with a due time on the internal clock now_; listeners are
 * not called from inside the request itself. The Driver node made by attach calls tick, which
 * advances that clock, runs the ad countdown, settles a pending banner load and delivers due
 * reports. So attach has to come first, and a successful initialisation has to be delivered before
 * loading or showing can work.
 */
#include "host/services/simulated_ads.h"

#include <algorithm>
#include <cmath>

#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/overlay.h"

namespace lk {

// The canvas origin is its centre, and the result holds the lower-left corner. For a 320x50 banner
// on a 1280x720 canvas, BottomRight gives x = 640 - 320 = 320 and y = -360, while TopLeft gives x
// = -640 and y = 360 - 50 = 310. The centred positions keep the initial x of -160.
Rect banner_rect(BannerPosition p, Vec2 canvas, Vec2 size) {
  float x = -size.x / 2;
  if (p == BannerPosition::TopLeft || p == BannerPosition::BottomLeft) x = -canvas.x / 2;
  if (p == BannerPosition::TopRight || p == BannerPosition::BottomRight) x = canvas.x / 2 - size.x;
  const bool top = p == BannerPosition::TopLeft || p == BannerPosition::TopCenter || p == BannerPosition::TopRight;
  const float y = top ? canvas.y / 2 - size.y : -canvas.y / 2;
  return {x, y, size.x, size.y};
}

const char* ad_error_name(AdError e) {
  switch (e) {
    case AdError::NotInitialized:
      return "NOT_INITIALIZED";
    case AdError::NotReady:
      return "NOT_READY";
    case AdError::NoFill:
      return "NO_FILL";
    case AdError::Network:
      return "NETWORK_ERROR";
    case AdError::Internal:
      return "INTERNAL_ERROR";
    case AdError::AlreadyShowing:
      return "ALREADY_SHOWING";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new one is not handled.
  return "UNKNOWN";
}

const char* ad_completion_name(AdCompletion c) {
  switch (c) {
    case AdCompletion::Skipped:
      return "SKIPPED";
    case AdCompletion::Completed:
      return "COMPLETED";
    case AdCompletion::Unknown:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

namespace {
// The placement's name alone decides its kind, and case matters: "Rewarded_1" is rewarded,
// "rewarded_1" is an interstitial.
bool is_rewarded(const std::string& placement) { return placement.find("Rewarded") != std::string::npos; }
}  // namespace

// Initialisation and loaded placements survive a change of scene, so the new scene can show what
// was already loaded.
void SimulatedAdNetwork::attach(Scene& scene) {
  if (scene_ && scene_ != &scene) {
    // A scene taking over (a reload): what was addressed to the one before goes with it, its
    // listeners and banner callbacks (freed with that scene, which does not forget them), and
    // the ad it showed, whose overlay was that scene's.
    reports_.clear();
    showing_.clear();
    show_listener_ = nullptr;
    // The report that would have cleared this flag was dropped with the queue, so an
    // initialisation under way must be requested again.
    initializing_ = false;
    banner_done_ = nullptr;
    banner_error_ = nullptr;
    banner_due_ = -1;
  }
  scene_ = &scene;
  overlay_ = NodeRef();
  banner_ = NodeRef();
  SceneNode& d = scene.root().add_child("ad_network");
  d.add<overlay::Driver>().tick = [this](float dt) { tick(dt); };
  driver_ = &d;
  // A banner that was loaded and wanted is drawn again, since its node belonged to the earlier
  // scene.
  if (banner_wanted_ && banner_loaded_) place_banner();
}

void SimulatedAdNetwork::report(float delay, AdListener* to, std::function<void(AdListener&)> fn) {
  if (!to) return;
  // Never before the next frame, whatever the delay.
  reports_.push_back({now_ + std::max(delay, 0.f), to, std::move(fn)});
}

void SimulatedAdNetwork::initialize(const std::string& game_id, bool test_mode, AdListener* listener) {
  ++init_requests_;
  game_id_ = game_id;
  test_mode_ = test_mode;
  if (initialized_) {
    report(0, listener, [](AdListener& l) { l.on_initialization_complete(); });
    return;
  }
  // The connection is looked at twice, now and on delivery: being offline at either moment fails
  // the request, even if the connection returns in between.
  const bool fail = settings.offline;
  initializing_ = true;
  report(settings.init_delay, listener, [this, fail](AdListener& l) {
    initializing_ = false;
    if (fail || settings.offline) {
      l.on_initialization_failed(AdError::Network, "no connection to the ad network");
      return;
    }
    initialized_ = true;
    l.on_initialization_complete();
  });
}

void SimulatedAdNetwork::load(const std::string& placement, AdListener* listener) {
  ++load_requests_[placement];
  if (!initialized_) {
    report(0, listener, [placement](AdListener& l) {
      l.on_ad_load_failed(placement, AdError::NotInitialized, "the network is not initialised");
    });
    return;
  }
  // The request has been counted but gets no answer at all, neither success nor failure.
  if (!settings.load_reports) return;
  report(settings.load_delay, listener, [this, placement](AdListener& l) {
    if (!settings.fill) {
      l.on_ad_load_failed(placement, AdError::NoFill, "no ad to show");
      return;
    }
    // Set before the callback, so a listener may call show() straight from on_ad_loaded. Whether
    // there is fill is read on delivery, not at the request.
    loaded_[placement] = true;
    l.on_ad_loaded(placement);
  });
}

void SimulatedAdNetwork::show(const std::string& placement, AdListener* listener) {
  // The report keeps only the pointer `msg`, so messages must outlive the queue; the string
  // literals passed below do.
  auto fail = [&](AdError e, const char* msg) {
    report(0, listener, [placement, e, msg](AdListener& l) { l.on_show_failed(placement, e, msg); });
  };
  if (!initialized_) return fail(AdError::NotInitialized, "the network is not initialised");
  if (!showing_.empty()) return fail(AdError::AlreadyShowing, "another ad is on screen");
  if (!loaded(placement)) return fail(AdError::NotReady, "the placement is not loaded");
  if (settings.show_fails) {
    // A failed show uses up the loaded ad too, so the placement must be loaded again before the
    // next try.
    loaded_[placement] = false;
    return fail(AdError::Internal, "the ad could not be shown");
  }
  loaded_[placement] = false;
  showing_ = placement;
  show_listener_ = listener;
  countdown_ = is_rewarded(placement) ? settings.rewarded_seconds : settings.interstitial_seconds;
  open_overlay(placement);
  // Queued before any click or completion can be, so the start is the first of them to reach the
  // listener.
  report(0, listener, [placement](AdListener& l) { l.on_show_start(placement); });
}

void SimulatedAdNetwork::open_overlay(const std::string& placement) {
  if (!scene_) return;
  SceneNode& layer = overlay::make_layer(*scene_, "ad_overlay", overlay::kAdsOrder, {0.05f, 0.05f, 0.08f, 0.96f});
  overlay_ = &layer;
  const bool rewarded = is_rewarded(placement);
  // The ad itself is one large button. The listener is looked up at the time of the click, so one
  // forgotten meanwhile is not called.
  SceneNode& body =
      overlay::add_button(layer, "ad", rewarded ? "Rewarded test ad" : "Test ad", {0, 20}, {760, 420},
                          overlay::kAdsOrder + 1, [this, placement] {
                            if (show_listener_)
                              report(0, show_listener_, [placement](AdListener& l) { l.on_show_click(placement); });
                          });
  (void)body;
  overlay::add_label(layer, "countdown", "", {0, -250}, 28, overlay::kAdsOrder + 2);
  SceneNode& c =
      overlay::add_button(layer, "close", "X", {580, 300}, {64, 64}, overlay::kAdsOrder + 3, [this] { close(); });
  // Replaces the "X" that add_button stored as the accessible name; the drawn caption stays.
  c.label = "close";
  // A rewarded ad can be left at any time, at the cost of counting as skipped; an interstitial
  // gets its button when tick finishes the countdown.
  c.set_active(rewarded);
}

bool SimulatedAdNetwork::close_available() const {
  if (showing_.empty()) return false;
  return is_rewarded(showing_) || countdown_ <= 0;
}

bool SimulatedAdNetwork::close() {
  // The button and direct callers pass the same test. With 3 seconds left, a rewarded ad closes as
  // Skipped and an interstitial refuses; at 0 both close as Completed.
  if (!close_available()) return false;
  finish(countdown_ <= 0 ? AdCompletion::Completed : AdCompletion::Skipped);
  return true;
}

void SimulatedAdNetwork::finish(AdCompletion c) {
  // Copied because the members are cleared before the report is queued. By the time
  // on_show_complete runs, no ad counts as showing, so the listener may show the next one.
  const std::string placement = showing_;
  AdListener* to = show_listener_;
  showing_.clear();
  show_listener_ = nullptr;
  if (scene_) overlay::remove(*scene_, overlay_);
  overlay_ = NodeRef();
  report(0, to, [placement, c](AdListener& l) { l.on_show_complete(placement, c); });
}

// Ends the ad without a completion report; reports already queued are still delivered.
void SimulatedAdNetwork::vanish() {
  showing_.clear();
  show_listener_ = nullptr;
  if (scene_) overlay::remove(*scene_, overlay_);
  overlay_ = NodeRef();
}

bool SimulatedAdNetwork::loaded(const std::string& placement) const {
  auto it = loaded_.find(placement);
  return it != loaded_.end() && it->second;
}

int SimulatedAdNetwork::load_requests(const std::string& placement) const {
  auto it = load_requests_.find(placement);
  return it == load_requests_.end() ? 0 : it->second;
}

// Fill is decided at the request here, unlike in load(). A second call before the first is due
// replaces its callbacks and restarts the delay.
void SimulatedAdNetwork::load_banner(const std::string&, std::function<void()> loaded,
                                     std::function<void(const std::string&)> error) {
  banner_done_ = std::move(loaded);
  banner_error_ = std::move(error);
  banner_will_fill_ = initialized_ && settings.fill;
  banner_due_ = now_ + std::max(settings.load_delay, 0.f);
}

void SimulatedAdNetwork::show_banner(const std::string&) {
  if (!initialized_) return;
  banner_wanted_ = true;
  if (banner_loaded_) place_banner();
}

// The banner stays loaded, so a later show_banner draws it without another load.
void SimulatedAdNetwork::hide_banner() {
  banner_wanted_ = false;
  if (scene_) overlay::remove(*scene_, banner_);
  banner_ = NodeRef();
}

bool SimulatedAdNetwork::banner_visible() const { return banner_ && banner_->active_in_hierarchy(); }

void SimulatedAdNetwork::place_banner() {
  if (!scene_ || banner_) return;
  const Rect r = banner_rect(banner_pos_, scene_->viewport().canvas_size());
  const Vec2 size{r.w, r.h};
  // Converts the corner to the centre, which is where a panel is positioned: corner (320, -360)
  // with size 320x50 becomes (480, -335).
  const float x = r.x + r.w / 2, y = r.y + r.h / 2;
  // Ten orders below the ad layer, so a full-screen ad covers the banner.
  SceneNode& b =
      overlay::add_panel(scene_->root(), "ad_banner", {x, y}, size, {0.95f, 0.8f, 0.2f, 1}, overlay::kAdsOrder - 10);
  overlay::add_label(b, "label", test_mode_ ? "Test banner" : "Advertisement", {0, 0}, 22, overlay::kAdsOrder - 9,
                     {0, 0, 0, 1});
  banner_ = &b;
}

// Must run before a listener is destroyed, since the queues hold plain pointers. Entries are
// blanked, not erased, because tick may be walking delivering_ at this moment. An ad on screen
// carries on with nobody to report to.
void SimulatedAdNetwork::forget(AdListener* listener) {
  for (Report& r : reports_)
    if (r.to == listener) r.to = nullptr;
  for (Report& r : delivering_)
    if (r.to == listener) r.to = nullptr;
  if (show_listener_ == listener) show_listener_ = nullptr;
}

void SimulatedAdNetwork::tick(float real_dt) {
  now_ += real_dt;
  if (!showing_.empty() && countdown_ > 0) {
    // Rounded up for display: 4.2 seconds left reads "5", and the text goes blank at 0.
    countdown_ = std::max(0.f, countdown_ - real_dt);
    if (overlay_) {
      if (SceneNode* c = overlay_->find("countdown"); c && c->text())
        c->text()->text = countdown_ > 0 ? std::to_string(int(std::ceil(countdown_))) : "";
      if (countdown_ <= 0)
        if (SceneNode* x = overlay_->find("close")) x->set_active(true);
    }
  }
  if (banner_due_ >= 0 && now_ >= banner_due_) {
    // Cleared before the callback, which may start another banner load. The callback is copied for
    // the same reason: that load would overwrite the member while it runs.
    banner_due_ = -1;
    if (banner_will_fill_) {
      banner_loaded_ = true;
      if (auto fn = banner_done_) fn();
    } else if (auto fn = banner_error_) {
      fn("no banner to show");
    }
  }
  // Reports due now, in order; reports made while delivering wait for the next frame.
  delivering_.clear();
  // Due reports are moved out before any runs, so callbacks can queue new ones without disturbing
  // this loop. They go out in the order queued, not by due time. After an erase the next entry
  // slides into place i, so i stays put.
  for (size_t i = 0; i < reports_.size();) {
    if (reports_[i].at <= now_) {
      delivering_.push_back(std::move(reports_[i]));
      reports_.erase(reports_.begin() + long(i));
    } else {
      ++i;
    }
  }
  // By index: forget() called from a report clears entries of this batch too.
  for (size_t i = 0; i < delivering_.size(); ++i) {
    if (!delivering_[i].to) continue;
    auto fn = std::move(delivering_[i].fn);
    fn(*delivering_[i].to);
  }
  delivering_.clear();
}

}  // namespace lk
