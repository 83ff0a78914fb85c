/*
 * Drives a Scene frame by frame from test code in place of a window loop. Pointer and key calls
 * only queue input; the scene acts on it in step(), which runs a frame, updates the software
 * cursor and then calls the hooks. The gestures are built from those calls with steps in between,
 * so each one also moves the game's time on. Pointer positions are world coordinates, converted
 * through the viewport when the call is made.
 */
#include "host/backend/headless/headless.h"

#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/log.h"
#include "host/services/software_cursor.h"

namespace lk {

// temp_dir_ is set only by mkdtemp in data_dir(), so a folder chosen by the test is never deleted.
// The error_code form keeps a failed removal from throwing out of the destructor.
HeadlessPlatform::~HeadlessPlatform() {
  if (temp_dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_dir_, ec);
}

// The failure switch wins over a chosen folder, and that over the temporary one. The temporary
// folder is remembered, so later calls return the same path; if it could not be made the result is
// empty and the next call tries again.
std::string HeadlessPlatform::data_dir() const {
  if (data_folder_fails) return {};
  if (!data_folder.empty()) return data_folder;
  if (temp_dir_.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/latchkey-test-XXXXXX";
    if (char* made = mkdtemp(templ.data())) temp_dir_ = made;
  }
  return temp_dir_;
}

bool HeadlessPlatform::open_checked_url(const std::string& url) {
  opened_urls.push_back(url);
  return true;
}

HeadlessHost::HeadlessHost(PlatformId id) {
  platform_.platform_id = id;
  scene_ = std::make_unique<Scene>(&platform_);
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::restart() {
  // The old scene is destroyed before the new one is built, so the two never use the platform at
  // once. References into the old scene become invalid, while hooks and step size stay; the new
  // scene still needs start().
  scene_.reset();
  scene_ = std::make_unique<Scene>(&platform_);
}

void HeadlessHost::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    scene_->frame(step_);
    update_software_cursor(*scene_);
    for (auto& h : hooks_) h();
  }
}

// Rounding absorbs float error: 0.5 s at 1/60 is 30 steps even if the division lands just below.
// 0.02 s is 1.2 steps and runs one; a negative time runs none.
void HeadlessHost::step_seconds(float seconds) {
  const int frames = int(std::lround(seconds / step_));
  step(frames > 0 ? frames : 0);
}

// The condition is tested before each step and once after the last, so one that already holds
// costs no frame. At 1/60, a limit of 0.04 s is 2.4 steps, rounded up to 3.
bool HeadlessHost::run_until(const std::function<bool()>& pred, float max_seconds) {
  const int frames = int(std::ceil(max_seconds / step_));
  for (int i = 0; i < frames; ++i) {
    if (pred()) return true;
    step();
  }
  return pred();
}

SceneNode& HeadlessHost::node(std::string_view path) {
  SceneNode* n = scene_->find(path);
  if (!n) {
    log_error("headless: no node at path \"" + std::string(path) + "\"");
    assert(false && "node path not found");
    // Still stops the program where NDEBUG removes the assert, so the null pointer is never
    // dereferenced below.
    std::abort();
  }
  return *n;
}

// The collider's offset is local to the node, so it goes through the world transform to follow the
// node's scale and rotation as well.
Vec2 HeadlessHost::point_of(const SceneNode& n) const {
  if (const BoxCollider* c = n.collider()) return n.world_transform().apply(c->offset);
  return n.world_position().xy();
}

void HeadlessHost::pointer_move(Vec2 w) {
  last_pointer_ = w;
  scene_->input().pointer_move(scene_->viewport().world_to_screen(w));
}
void HeadlessHost::pointer_down(Vec2 w) {
  last_pointer_ = w;
  scene_->input().pointer_down(scene_->viewport().world_to_screen(w));
}
void HeadlessHost::pointer_up(Vec2 w) {
  last_pointer_ = w;
  scene_->input().pointer_up(scene_->viewport().world_to_screen(w));
}

// The step in between puts press and release in separate frames, so the scene gets to run with the
// pointer down.
void HeadlessHost::tap_at(Vec2 w) {
  pointer_down(w);
  step();
  pointer_up(w);
  step();
}

void HeadlessHost::tap(std::string_view path) { tap_at(point_of(node(path))); }

void HeadlessHost::press(std::string_view path) {
  pointer_down(point_of(node(path)));
  step();
}

void HeadlessHost::release() {
  // Lifts at the last world position used, so a press() followed by pointer_move() is released
  // where the move ended.
  pointer_up(last_pointer_);
  step();
}

// Takes frames + 2 steps. From x = 0 to 100 in 10 frames the moves land on 10, 20 and so on up to
// 100; with 0 frames there are no moves, only the release at `to`.
void HeadlessHost::drag(Vec2 from, Vec2 to, int frames) {
  pointer_down(from);
  step();
  for (int i = 1; i <= frames; ++i) {
    const float t = float(i) / float(frames);
    pointer_move(from + (to - from) * t);
    step();
  }
  pointer_up(to);
  step();
}

void HeadlessHost::drag(std::string_view from_path, std::string_view to_path, int frames) {
  // Both points are looked up before the press, so a target that moves during the drag is not
  // followed.
  drag(point_of(node(from_path)), point_of(node(to_path)), frames);
}

// Rebuilds the same member each time, so a reference from an earlier call shows the new contents.
const DrawList& HeadlessHost::draw_list() {
  build_draw_list(*scene_, draw_list_);
  return draw_list_;
}

void HeadlessHost::tap_key(Key k) {
  key_down(k);
  step();
  key_up(k);
  step();
}

}  // namespace lk
