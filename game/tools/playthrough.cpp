#include "game/tools/playthrough.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/save_record.h"
#include "game/inventory/box_add.h"
#include "game/register.h"
#include "host/audio/null_audio.h"
#include "host/backend/headless/headless.h"
#include "host/io/save_store.h"
#include "host/io/save_writer.h"
#include "host/log.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "host/services/dialogs.h"
#include "host/services/simulated_ads.h"

namespace lk {

namespace {

struct Verb {
  const char* name;
  int min_args, max_args;  // max -1: the rest of the line
};
constexpr Verb kVerbs[] = {
    {"tap", 1, 1},           {"drag", 2, 2},        {"wait", 1, 1},          {"wait-until-shown", 1, 2},
    {"key", 1, 1},           {"answer", 2, 2},      {"close-ad", 0, 1},      {"expect-shown", 1, 1},
    {"expect-hidden", 1, 1}, {"expect-flag", 2, 3}, {"expect-items", 1, -1}, {"expect-text", 1, -1},
    {"expect-played", 1, 1}, {"expect-log", 1, -1}, {"settle", 1, 1},        {"restart", 0, 0},
    {"shot", 1, 1},
};

const Verb* find_verb(const std::string& v) {
  for (const Verb& k : kVerbs)
    if (v == k.name) return &k;
  return nullptr;
}

std::string verb_names() {
  std::string s;
  for (const Verb& k : kVerbs) s += (s.empty() ? "" : ", ") + std::string(k.name);
  return s;
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Plain decimal numbers only ("0.5", "2"); strtof would also take "inf", "0x1p3" and "1e9".
std::optional<float> parse_float(const std::string& s) {
  if (s.empty() || s.size() > 16) return std::nullopt;
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

std::optional<int> parse_int(const std::string& s) {
  const IntParse p = lk::parse_int(s);
  return p.ok() ? std::optional<int>(p.value) : std::nullopt;
}

bool parse_seconds(const std::string& s, float& out) {
  const std::optional<float> v = parse_float(s);
  if (!v || !(*v >= 0) || *v > 3600) return false;
  out = *v;
  return true;
}

constexpr std::pair<const char*, Key> kKeys[] = {{"escape", Key::Escape}, {"back", Key::Back},  {"left", Key::Left},
                                                 {"right", Key::Right},   {"up", Key::Up},      {"down", Key::Down},
                                                 {"enter", Key::Enter},   {"space", Key::Space}};

bool key_of(const std::string& s, Key& k) {
  for (const auto& [n, key] : kKeys)
    if (s == n) {
      k = key;
      return true;
    }
  return false;
}

const FlagArray* flag_array(const Global::SaveData& d, const std::string& name) {
  if (name == "hit_arr") return &d.hit_arr;
  if (name == "obj_arr") return &d.obj_arr;
  if (name == "obj_eff_arr1") return &d.obj_eff_arr1;
  if (name == "seen_arr") return &d.seen_arr;
  if (name == "code_arr") return &d.code_arr;
  if (name == "door_arr") return &d.door_arr;
  return nullptr;
}

// Checks a step's arguments beyond their count; "" when they are usable.
std::string check_args(const WalkStep& s) {
  const auto& a = s.args;
  float secs = 0;
  if ((s.verb == "wait" || s.verb == "settle") && !parse_seconds(a[0], secs)) return "not a number of seconds: " + a[0];
  if ((s.verb == "wait-until-shown" && a.size() == 2) || (s.verb == "close-ad" && a.size() == 1))
    if (!parse_seconds(a.back(), secs)) return "not a number of seconds: " + a.back();
  Key k;
  if (s.verb == "key" && !key_of(a[0], k))
    return "unknown key " + a[0] + " (valid: escape, back, left, right, up, down, enter, space)";
  if (s.verb == "answer" && a[1] != "accept" && a[1] != "neutral" && a[1] != "decline")
    return "button must be accept, neutral or decline, not " + a[1];
  if (s.verb == "expect-flag") {
    const Global::SaveData d;
    if (a[0] == "resume") {
      if (a.size() != 2) return "expect-flag resume true|false";
    } else {
      if (!flag_array(d, a[0])) return "unknown flag array " + a[0];
      if (a.size() != 3) return "expect-flag ARRAY INDEX true|false";
      const std::optional<int> i = parse_int(a[1]);
      if (!i || !Global::flag_index_ok(*i)) return "flag index must be 0 ... 104, not " + a[1];
    }
    if (a.back() != "true" && a.back() != "false") return "expected true or false, not " + a.back();
  }
  if (s.verb == "expect-items" && !(a.size() == 1 && a[0] == "none"))
    for (const std::string& n : a)
      if (const std::optional<int> i = parse_int(n); !i || *i < 1 || *i > 104)
        return "item numbers are 1 ... 104, not " + n;
  return "";
}

std::string rest_of_line(const std::string& line, size_t words_before) {
  size_t pos = 0;
  for (size_t w = 0; w < words_before; ++w) {
    pos = line.find_first_not_of(" \t", pos);
    pos = line.find_first_of(" \t", pos);
  }
  pos = line.find_first_not_of(" \t", pos);
  if (pos == std::string::npos) return "";
  std::string r = line.substr(pos);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
  return r;
}

}  // namespace

ParsedWalkthrough parse_walkthrough(const std::string& text, const std::string& file_name) {
  ParsedWalkthrough p;
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::vector<std::string> words = split_words(line);
    if (words.empty()) continue;
    const std::string where = file_name + ":" + std::to_string(n) + ": ";
    const Verb* v = find_verb(words[0]);
    if (!v) {
      p.errors.push_back(where + "unknown step \"" + words[0] + "\" (valid: " + verb_names() + ")");
      continue;
    }
    WalkStep s{n, words[0], {words.begin() + 1, words.end()}};
    if (v->max_args < 0 && !s.args.empty()) {
      // Texts keep their inner spacing: the words after the fixed arguments are one argument.
      const size_t fixed = s.verb == "expect-text" ? 1 : 0;
      if (s.verb != "expect-items") {
        std::vector<std::string> a(s.args.begin(), s.args.begin() + long(fixed));
        a.push_back(rest_of_line(line, 1 + fixed));
        s.args = a;
      }
    }
    const int count = int(s.args.size());
    if (count < v->min_args || (v->max_args >= 0 && count > v->max_args) || (s.verb == "expect-text" && count < 2)) {
      p.errors.push_back(where + s.verb + ": wrong number of arguments");
      continue;
    }
    if (std::string bad = check_args(s); !bad.empty()) {
      p.errors.push_back(where + s.verb + ": " + bad);
      continue;
    }
    p.steps.push_back(std::move(s));
  }
  return p;
}

namespace {

class Session {
 public:
  // A walkthrough's saves are real files (written whole and renamed into place, with the backup)
  // but not flushed to the disk: a run never outlives a power cut, and fsync would set its pace.
  Session(std::string game_dir, const PlaythroughOptions& o)
      : durable_before_(durable_writes()), game_dir_(std::move(game_dir)), opt_(o), host_(o.platform) {
    set_durable_writes(false);
    host_.set_step(o.step_seconds);
    if (!o.data_dir.empty()) {
      host_.platform().data_folder = o.data_dir;
    } else if (char* made = mkdtemp(memory_dir_.data())) {
      // A folder of its own in memory when the machine has one: the run's pace does not depend
      // on the disk. Otherwise the host makes a temporary folder.
      host_.platform().data_folder = made;
    } else {
      memory_dir_.clear();
    }
  }
  ~Session() {
    SaveWriter::shared().flush();
    set_durable_writes(durable_before_);
    std::error_code ec;
    if (!memory_dir_.empty()) std::filesystem::remove_all(memory_dir_, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts (or restarts) the program: a fresh scene, class state and services.
  std::string boot(bool again) {
    if (again) {
      SaveWriter::shared().flush();
      host_.restart();
    }
    register_game_classes();
    Registry::instance().reset_class_state();
    audio_ = std::make_unique<NullAudio>();
    dialogs_ = std::make_unique<EngineDialogs>();
    ads_ = std::make_unique<SimulatedAdNetwork>();
    HeadlessPlatform& p = host_.platform();
    p.audio_service = audio_.get();
    p.dialog_service = dialogs_.get();
    p.ad_network = ads_.get();
    if (opt_.on_start) opt_.on_start(host_);
    Scene& s = host_.scene();
    LoadOptions lo;
    lo.game_dir = game_dir_;
    const LoadResult r = load_scene(s, game_dir_ + "/scene.json", lo);
    if (!r.ok) return "the game cannot be loaded:\n" + r.error_text();
    for (const auto& [name, sound] : s.resources().sounds()) {
      if (!audio_->load(name, s.resources().resolve(sound.file))) return "sound \"" + name + "\" cannot be loaded";
      audio_->set_loop(name, sound.loop);
    }
    dialogs_->attach(s);
    ads_->attach(s);
    run_log_.clear();
    host_.start();
    host_.step(2);
    return collect_errors();
  }

  std::string run(const WalkStep& st) {
    const auto& a = st.args;
    std::string failure;
    if (st.verb == "tap")
      failure = tap(a[0]);
    else if (st.verb == "drag")
      failure = drag(a[0], a[1]);
    else if (st.verb == "wait")
      host_.step_seconds(*parse_float(a[0]));
    else if (st.verb == "wait-until-shown") {
      const float max = a.size() > 1 ? *parse_float(a[1]) : 10.f;
      if (!host_.run_until([&] { return shown(a[0]); }, max))
        failure = "not shown within " + (a.size() > 1 ? a[1] + " s" : std::string("10 s"));
    } else if (st.verb == "key") {
      Key k = Key::Escape;
      key_of(a[0], k);
      host_.tap_key(k);
      settle();
    } else if (st.verb == "answer")
      failure = answer(a[0], a[1]);
    else if (st.verb == "close-ad")
      failure = close_ad(a.empty() ? 30.f : *parse_float(a[0]));
    else if (st.verb == "expect-shown") {
      if (!shown(a[0])) failure = resolve(a[0]) ? "hidden" + hidden_because(a[0]) : "no such node";
    } else if (st.verb == "expect-hidden") {
      if (shown(a[0])) failure = "shown";
    } else if (st.verb == "expect-flag")
      failure = expect_flag(a);
    else if (st.verb == "expect-items")
      failure = expect_items(a);
    else if (st.verb == "expect-text")
      failure = expect_text(a[0], a[1]);
    else if (st.verb == "expect-played") {
      if (audio_->started_count(a[0]) == 0) failure = "not played since the program started";
    } else if (st.verb == "expect-log") {
      collect_log();
      bool found = false;
      for (const LogLine& l : run_log_) found = found || l.text.find(a[0]) != std::string::npos;
      if (!found) failure = "no log line contains it";
    } else if (st.verb == "settle")
      settle_ = *parse_float(a[0]);
    else if (st.verb == "restart")
      failure = boot(true);
    else if (st.verb == "shot" && opt_.on_shot)
      failure = opt_.on_shot(host_.scene(), a[0]);
    if (failure.empty()) failure = collect_errors();
    return failure;
  }

 private:
  // A node path, or "item:N": the picture of item N in the inventory bar (its oldest box).
  SceneNode* resolve(const std::string& path) {
    if (path.rfind("item:", 0) != 0) return host_.find(path);
    const std::optional<int> n = parse_int(path.substr(5));
    Global* g = host_.scene().root_behaviour<Global>();
    if (!n || !g || !g->Boxes) return nullptr;
    SceneNode* box = box_add::box_of_item(g->Boxes.get(), *n);
    return box ? box_add::shown_picture(*box) : nullptr;
  }

  bool shown(const std::string& path) {
    SceneNode* n = resolve(path);
    return n && n->active_in_hierarchy();
  }
  std::string hidden_because(const std::string& path) {
    for (SceneNode* n = resolve(path); n; n = n->parent())
      if (!n->active_self()) return " (" + (n->parent() ? n->path() : std::string("/")) + " is not shown)";
    return "";
  }
  void settle() { host_.step_seconds(settle_); }

  // The node must be where a player could press it.
  std::string pressable(const std::string& path, Vec2& at) {
    SceneNode* n = resolve(path);
    if (!n) return path.rfind("item:", 0) == 0 ? "the item is not in the inventory" : "no such node";
    if (!n->active_in_hierarchy()) return "hidden" + hidden_because(path);
    if (!n->collider() || !n->collider()->enabled) return "has no enabled collider";
    at = host_.point_of(*n);
    SceneNode* hit = host_.scene().ray_test(at);
    if (hit != n)
      return "covered by " + (hit ? "\"" + hit->path() + "\"" : std::string("nothing (outside the screen?)"));
    return "";
  }

  std::string tap(const std::string& path) {
    Vec2 at;
    if (std::string bad = pressable(path, at); !bad.empty()) return bad;
    host_.tap_at(at);
    settle();
    return "";
  }

  std::string drag(const std::string& from, const std::string& to) {
    Vec2 at;
    if (std::string bad = pressable(from, at); !bad.empty()) return "from: " + bad;
    SceneNode* target = resolve(to);
    if (!target) return "to: no such node";
    if (!target->active_in_hierarchy()) return "to: hidden" + hidden_because(to);
    host_.drag(at, host_.point_of(*target), 20);
    settle();
    return "";
  }

  std::string answer(const std::string& title, const std::string& button) {
    if (!dialogs_->showing()) {
      if (!host_.run_until([&] { return dialogs_->showing(); }, 5.f)) return "no dialog is open";
    }
    std::string want = title;
    for (char& c : want) c = c == '_' ? ' ' : c;
    const std::string& have = dialogs_->current().title;
    if (have.find(want) == std::string::npos) return "the open dialog is \"" + have + "\"";
    const DialogAnswer ans = button == "accept"    ? DialogAnswer::Accept
                             : button == "neutral" ? DialogAnswer::Neutral
                                                   : DialogAnswer::Decline;
    if (!dialogs_->answer(ans)) return "the dialog has no " + button + " button";
    settle();
    return "";
  }

  std::string close_ad(float max_seconds) {
    if (!host_.run_until([&] { return ads_->close_available(); }, max_seconds))
      return ads_->showing().empty() ? "no ad on screen" : "the ad offers no close button";
    ads_->close();
    settle();
    return "";
  }

  bool read_save(Global::SaveData& d, std::string& why) {
    Global* g = host_.scene().root_behaviour<Global>();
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

  std::string expect_flag(const std::vector<std::string>& a) {
    Global::SaveData d;
    std::string why;
    if (!read_save(d, why)) return why;
    const bool want = a.back() == "true";
    const bool have = a[0] == "resume" ? d.resume : (*flag_array(d, a[0]))[size_t(*parse_int(a[1]))];
    return have == want ? "" : std::string("the save file has ") + (have ? "true" : "false");
  }

  std::string expect_items(const std::vector<std::string>& a) {
    Global::SaveData d;
    std::string why;
    if (!read_save(d, why)) return why;
    std::vector<int> have, want;
    for (int i : d.inv_arr)
      if (i != 0) have.push_back(i);
    if (a[0] != "none")
      for (const std::string& s : a) want.push_back(*parse_int(s));
    if (have == want) return "";
    std::string list;
    for (int i : have) list += (list.empty() ? "" : " ") + std::to_string(i);
    return "the saved inventory holds " + (list.empty() ? std::string("none") : list);
  }

  std::string expect_text(const std::string& path, const std::string& text) {
    SceneNode* n = resolve(path);
    if (!n) return "no such node";
    if (!n->text()) return "the node has no text";
    return n->text()->text == text ? "" : "the text is \"" + n->text()->text + "\"";
  }

  void collect_log() {
    for (const LogLine& l : log_lines()) run_log_.push_back(l);
    clear_log();
  }
  std::string collect_errors() {
    const size_t before = run_log_.size();
    collect_log();
    for (size_t i = before; i < run_log_.size(); ++i)
      if (run_log_[i].level == LogLevel::Error) return "the game logged an error: " + run_log_[i].text;
    return "";
  }

  bool durable_before_;                                       // the save store's durability switch before this run
  std::string memory_dir_ = "/dev/shm/latchkey-walk-XXXXXX";  // the run's data folder, removed after it
  std::string game_dir_;
  PlaythroughOptions opt_;
  HeadlessHost host_;
  std::unique_ptr<NullAudio> audio_;
  std::unique_ptr<EngineDialogs> dialogs_;
  std::unique_ptr<SimulatedAdNetwork> ads_;
  std::vector<LogLine> run_log_;
  float settle_ = 0.4f;
};

}  // namespace

PlaythroughResult run_playthrough(const std::string& game_dir, const ParsedWalkthrough& walk,
                                  const std::string& file_name, const PlaythroughOptions& options) {
  PlaythroughResult r;
  if (!walk.errors.empty()) {
    r.failure = walk.errors.front();
    return r;
  }
  Session s(game_dir, options);
  if (std::string bad = s.boot(false); !bad.empty()) {
    r.failure = file_name + ": at start: " + bad;
    return r;
  }
  for (const WalkStep& st : walk.steps) {
    if (options.on_step) options.on_step(st);
    if (std::string bad = s.run(st); !bad.empty()) {
      std::string line = st.verb;
      for (const std::string& a : st.args) line += " " + a;
      r.failure = file_name + ":" + std::to_string(st.line) + ": " + line + ": " + bad;
      return r;
    }
    ++r.steps_run;
  }
  r.ok = true;
  return r;
}

}  // namespace lk
