// The headless backend: the same scene, behaviours and timing with no window, GPU or sound
// device, driven by a test API under a fixed time step, so every timing in a test is exact.
//
//   lk::HeadlessHost host;
//   build or load a scene into host.scene(); host.start();
//   host.tap("Title/Play_Page/Play"); host.step_seconds(0.5f);
//   EXPECT_TRUE(host.node("Bg1").active_in_hierarchy());
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/platform.h"
#include "host/render/draw_list.h"
#include "host/scene/scene.h"

namespace lk {

// A platform with no devices: a data folder chosen by the test, URL opens and vibrations recorded.
class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform() = default;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;
  ~HeadlessPlatform() override;  // removes the temporary folder it made, with what is in it
  PlatformId platform_id = PlatformId::Other;
  std::string app_id = "com.latchkey.test";
  std::string data_folder;         // empty: a fresh temporary folder made on first use
  bool data_folder_fails = false;  // as a platform whose data folder cannot be made: data_dir() is ""
  std::vector<std::string> opened_urls;
  int vibrations = 0;
  bool quit_requested = false;
  std::string language_tag;  // what language() answers ("" by default: the source texts)

  PlatformId id() const override { return platform_id; }
  std::string application_id() const override { return app_id; }
  std::string language() const override { return language_tag; }
  std::string data_dir() const override;

  void vibrate() override { ++vibrations; }
  bool quit() override {
    quit_requested = true;
    return true;
  }
  // Services the test installs (fake HTTP, recording audio, simulated ads, dialogs) go into the
  // Platform's service pointers (audio_service, http_service, ...).

 protected:
  // Records the checked address (tests read opened_urls); no browser starts.
  bool open_checked_url(const std::string& url) override;

 private:
  mutable std::string temp_dir_;
};

class HeadlessHost {
 public:
  explicit HeadlessHost(PlatformId id = PlatformId::Other);
  ~HeadlessHost();

  Scene& scene() { return *scene_; }
  HeadlessPlatform& platform() { return platform_; }
  // Drops the scene and makes a fresh one on the same platform (a "restart of the program").
  void restart();

  void start() { scene_->start(); }
  // Fixed step in seconds (default 1/60).
  void set_step(float dt) { step_ = dt; }
  float step_size() const { return step_; }
  // Runs frames; hooks run after every frame (services that pump, e.g. fake HTTP).
  void step(int frames = 1);
  // Runs as many fixed steps as cover `seconds` (rounded to the nearest whole step).
  void step_seconds(float seconds);
  // Steps until pred() holds; false if it did not within max_seconds.
  bool run_until(const std::function<bool()>& pred, float max_seconds);
  void add_frame_hook(std::function<void()> fn) { hooks_.push_back(std::move(fn)); }

  // --- nodes
  SceneNode* find(std::string_view path) { return scene_->find(path); }
  // The node at `path`; a failed lookup is a test error (logged, aborts in debug).
  SceneNode& node(std::string_view path);

  // --- pointer, in world (canvas) coordinates; each call queues the event for the next frame
  Vec2 point_of(const SceneNode& n) const;  // the centre of its collider (or its position)
  void pointer_move(Vec2 world);
  void pointer_down(Vec2 world);
  void pointer_up(Vec2 world);
  // press + one frame + release + one frame, at the node's collider centre.
  void tap(std::string_view path);
  void tap_at(Vec2 world);
  // Press at a node and hold (call release() later); each step while held delivers a drag.
  void press(std::string_view path);
  void release();
  // Press at `from`, move in `frames` steps to `to`, release there (one frame each).
  void drag(Vec2 from, Vec2 to, int frames = 10);
  void drag(std::string_view from_path, std::string_view to_path, int frames = 10);

  // What the last frame shows (built on request from the current tree, as a renderer would).
  const DrawList& draw_list();

  // --- keys
  void key_down(Key k) { scene_->input().key_down(k); }
  void key_up(Key k) { scene_->input().key_up(k); }
  void tap_key(Key k);

 private:
  HeadlessPlatform platform_;
  std::unique_ptr<Scene> scene_;
  float step_ = 1.f / 60.f;
  Vec2 last_pointer_;
  std::vector<std::function<void()>> hooks_;
  DrawList draw_list_;
};

}  // namespace lk
