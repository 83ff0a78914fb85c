#include "game/tools/game_host.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/core/parse.h"
#include "game/core/save_record.h"
#include "game/inventory/box_add.h"
#include "game/register.h"
#include "host/io/data_dir.h"
#include "host/io/save_writer.h"
#include "host/scene/loader.h"
#include "host/scene/reachable.h"
#include "host/scene/registry.h"

namespace lk {

namespace {

using Quad = std::array<Vec2, 4>;

// A node's collider in world space, moved by `shift`.
Quad collider_quad(const SceneNode& n, const BoxCollider& c, Vec2 shift) {
  Quad q;
  collider_corners(c, n.world_transform(), q.data());
  for (Vec2& v : q) v = v + shift;
  return q;
}

// As the scene's trigger contacts test it (touching counts).
bool overlap(const Quad& a, const Quad& b) { return quads_overlap(a.data(), b.data()); }

// Whether `n` or a shown node under it (other than the dragged item) has an enabled collider that
// the dragged item's collider, where it is let go, overlaps: a trigger contact.
bool meets(const SceneNode& n, const Quad& item, const SceneNode& dragged) {
  if (&n == &dragged || !n.active_in_hierarchy() || n.pending_destroy()) return false;
  if (const BoxCollider* c = n.collider(); c && c->enabled && overlap(collider_quad(n, *c, {}), item)) return true;
  for (const auto& child : n.children())
    if (meets(*child, item, dragged)) return true;
  return false;
}

}  // namespace

GameHost::GameHost(std::string game_dir, GameHostOptions options)
    : game_dir_(std::move(game_dir)), opt_(std::move(options)), host_(opt_.platform) {
  host_.set_step(opt_.step_seconds);
  if (!opt_.data_dir.empty()) host_.platform().data_folder = opt_.data_dir;
  host_.add_frame_hook([this] { http_.pump(); });
}

GameHost::~GameHost() {
  keys_.detach();
  SaveWriter::shared().flush();
}

std::string GameHost::start() {
  clear_log();  // lines from before this game (another one in the same process) are not its
  return boot();
}

std::string GameHost::restart() {
  SaveWriter::shared().flush();
  keys_.detach();
  host_.restart();
  return boot();
}

std::string GameHost::boot() {
  register_game_classes();
  Registry::instance().reset_class_state();
  audio_ = std::make_unique<NullAudio>();
  dialogs_ = std::make_unique<EngineDialogs>();
  ads_ = std::make_unique<SimulatedAdNetwork>();
  // Files only, as on a machine without a network: the game's own catalogues and icons load,
  // web addresses fail at once.
  http_.clear_rules();
  HttpResponse offline;
  offline.status = HttpResponse::Status::NetworkError;
  offline.error = "no network in a headless run";
  for (const char* web : {"http://", "https://"}) http_.respond(web, offline);
  http_.use_clock(&host_.scene().clock());
  HeadlessPlatform& p = host_.platform();
  p.http_service = &http_;
  p.audio_service = audio_.get();
  p.dialog_service = dialogs_.get();
  p.ad_network = ads_.get();
  if (opt_.on_start) opt_.on_start(host_);
  // A data folder given on the command line is made when missing, as the desktop game does.
  if (std::string error; !opt_.data_dir.empty() && !make_dirs(opt_.data_dir, &error))
    return "the data folder cannot be used: " + error;
  Scene& s = host_.scene();
  if (!loaded_ || !loaded_still_current() || !s.copy_unstarted(*loaded_)) {
    loaded_.reset();
    LoadOptions lo;
    lo.game_dir = game_dir_;
    const LoadResult r = load_scene(s, game_dir_ + "/scene.json", lo);
    if (!r.ok) return "the game cannot be loaded:\n" + r.error_text();
    keep_loaded(s, r.files);
  }
  for (const auto& [name, sound] : s.resources().sounds()) {
    if (!load_sound(name, s.resources().resolve(sound.file))) return "sound \"" + name + "\" cannot be loaded";
    audio_->set_loop(name, sound.loop);
  }
  dialogs_->attach(s);
  ads_->attach(s);
  host_.start();
  keys_.attach(s);
  host_.step(2);
  return "";
}

void GameHost::keep_loaded(Scene& s, const std::vector<std::string>& files) {
  auto copy = std::make_unique<Scene>();
  if (!copy->copy_unstarted(s)) return;
  loaded_files_.clear();
  for (const std::string& f : files) loaded_files_.push_back(file_stamp(game_dir_ + "/" + f));
  for (const auto& [name, p] : s.resources().pictures())
    loaded_files_.push_back(file_stamp(s.resources().resolve(p.file)));
  loaded_ = std::move(copy);
}

// The files are as they were, and every class name still means the class the scene was loaded with
// (tests register stand-ins under a game class's name).
bool GameHost::loaded_still_current() const {
  for (const FileStamp& f : loaded_files_)
    if (file_stamp(f.path) != f) return false;
  const Registry& reg = Registry::instance();
  std::vector<const SceneNode*> stack{&loaded_->root()};
  while (!stack.empty()) {
    const SceneNode* n = stack.back();
    stack.pop_back();
    for (const auto& b : n->behaviours())
      if (b->class_info() && reg.find(b->class_info()->name) != b->class_info()) return false;
    for (const auto& c : n->children()) stack.push_back(c.get());
  }
  return true;
}

bool GameHost::load_sound(const std::string& name, const std::string& file) {
  FileStamp now = file_stamp(file);
  auto it = clips_.find(file);
  if (it != clips_.end() && it->second.first == now) return audio_->load_shared_clip(name, it->second.second);
  ClipResult r = decode_clip_file(file);
  if (!r.ok()) {
    clips_.erase(file);
    return audio_->load(name, file);  // logs why, as without the copy
  }
  auto clip = std::make_shared<const AudioClip>(std::move(r.clip));
  clips_[file] = {std::move(now), clip};
  return audio_->load_shared_clip(name, std::move(clip));
}

SceneNode* GameHost::find(const std::string& path) {
  if (path == "/") return &scene().root();
  if (path.rfind("item:", 0) != 0) return host_.find(path);
  const IntParse n = parse_int(path.substr(5));
  Global* g = scene().root_behaviour<Global>();
  if (!n.ok() || !g || !g->Boxes) return nullptr;
  SceneNode* box = box_add::box_of_item(g->Boxes.get(), n.value);
  return box ? box_add::shown_picture(*box) : nullptr;
}

bool GameHost::shown(const std::string& path) {
  SceneNode* n = find(path);
  return n && n->active_in_hierarchy();
}

std::string GameHost::hidden_because(const std::string& path) {
  for (SceneNode* n = find(path); n; n = n->parent())
    if (!n->active_self()) return " (" + (n->parent() ? n->path() : std::string("/")) + " is not shown)";
  return "";
}

std::string GameHost::pressable(const std::string& path, Vec2& at) {
  SceneNode* n = find(path);
  if (!n) return path.rfind("item:", 0) == 0 ? "the item is not in the inventory" : "no such node";
  if (!n->active_in_hierarchy()) return "hidden" + hidden_because(path);
  if (!n->collider() || !n->collider()->enabled) return "has no enabled collider";
  at = host_.point_of(*n);
  SceneNode* hit = scene().ray_test(at);
  if (hit != n) return "covered by " + (hit ? "\"" + hit->path() + "\"" : std::string("nothing (outside the screen?)"));
  return "";
}

std::string GameHost::tap(const std::string& path) {
  Vec2 at;
  if (std::string bad = pressable(path, at); !bad.empty()) return bad;
  host_.tap_at(at);
  return "";
}

std::string GameHost::drag(const std::string& from, const std::string& to, int frames) {
  Vec2 at;
  if (std::string bad = pressable(from, at); !bad.empty()) return "from: " + bad;
  SceneNode* target = find(to);
  if (!target) return "to: no such node";
  if (!target->active_in_hierarchy()) return "to: hidden" + hidden_because(to);
  // The item keeps its offset from the pointer, so it ends moved by the pointer's path. A node
  // dragged onto itself is only pressed and let go where it is.
  SceneNode* item = find(from);
  const Vec2 drop = host_.point_of(*target);
  if (target != item && !meets(*target, collider_quad(*item, *item->collider(), drop - at), *item))
    return "to: the item let go at its point meets no enabled collider of it or of anything under it";
  host_.drag(at, drop, frames);
  return "";
}

std::vector<LogLine> GameHost::take_log() {
  std::vector<LogLine> out = log_lines();
  clear_log();
  return out;
}

bool GameHost::read_save(Global::SaveData& d, std::string& why) {
  Global* g = scene().root_behaviour<Global>();
  if (!g) {
    why = "no Global on the scene root";
    return false;
  }
  SaveWriter::shared().flush();
  std::ifstream in(g->save_path(), std::ios::binary);
  if (!in) {
    why = "no save file at " + g->save_path();
    return false;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!decode_save(bytes.str(), 104, d, why)) {
    why = "save file unreadable: " + why;
    return false;
  }
  return true;
}

}  // namespace lk
