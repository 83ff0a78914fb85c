/*
 * Plays a game at random without a screen until the time is up, an error outside the allowed ones
 * is logged, the game is stuck, or a restart does not bring the save back. Each turn of run()
 * lists what can be reached, makes one tap, drag or wait, and then looks at the log and the stuck
 * timer. Actions also go through act() as walkthrough lines, which feed both the short tail in the
 * result and the caller's record. One seed drives the explorer's choices and, set again at each
 * start, the game's own generator.
 */
#include "game/tools/explore.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <random>

#include "game/core/Global.h"
#include "game/core/random.h"
#include "game/core/save_record.h"
#include "game/tools/game_host.h"
#include "host/scene/reachable.h"

namespace lk {
namespace {

constexpr size_t kKeptActions = 20;

// A node as a walkthrough path: "item:N" for an item picture in the bar, quoted when it holds a
// space; none when the path does not lead back to the node (a name such as "."), which the record
// then gives by its point.
std::optional<std::string> walk_path(GameHost& game, SceneNode& n) {
  std::string p = n.path();
  if (Global* g = game.scene().root_behaviour<Global>(); g && g->Boxes) {
    const std::string bar = g->Boxes->path() + "/";
    // `bar` ends in a slash, so a sibling whose name only begins like the bar's does not match.
    // The item form is used only if it finds this very node; otherwise the full path stands.
    if (p.rfind(bar, 0) == 0) {
      const std::string item = "item:" + n.name();
      if (game.find(item) == &n) p = item;
    }
  }
  if (game.find(p) != &n) return std::nullopt;
  return p.find(' ') != std::string::npos ? "\"" + p + "\"" : p;
}

// A point as a walkthrough word ("@X,Y", canvas units).
std::string walk_point(Vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "@%.2f,%.2f", p.x, p.y);
  return buf;
}

class Explorer {
 public:
  Explorer(const std::string& game_dir, const ExploreOptions& o)
      : opt_(o), game_(game_dir, host_options(o)), rng_(o.seed) {}

  ExploreResult run() {
    ExploreResult r;
    if (std::string bad = start(false); !bad.empty()) {
      r.problem = "at start: " + bad;
      return finish(r);
    }
    HeadlessHost& host = game_.host();
    const float dt = host.step_size();
    float played = 0, stuck = 0, since_restart = 0;
    while (played < opt_.seconds) {
      const double before = game_.scene().clock().time;
      std::vector<SceneNode*> nodes = reachable_nodes(game_.scene(), 30.0f, true);
      nodes.erase(
          std::remove_if(nodes.begin(), nodes.end(), [](SceneNode* n) { return n->name() == "key_focus_ring"; }),
          nodes.end());
      // Read before the action, so the stuck timer judges the state the action met.
      const bool gate_shut = !Global::mouse_enabled;
      if (game_.host().platform().quit_requested || since_restart >= opt_.restart_every) {
        if (std::string bad = reload(); !bad.empty()) {
          r.problem = bad;
          break;
        }
        since_restart = 0;
      } else if (nodes.empty()) {
        // Left out of the kept actions: at 0.1 s each, 20 waits would push out in 2 s what led to
        // the empty screen.
        host.step_seconds(0.1f);
        act("wait 0.1", false);
      } else {
        std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng_);
        SceneNode& a = *nodes[pick(rng_)];
        // Of the 100 values, 65 tap, 20 drag and 15 wait. With a single node there is nothing to
        // drag to, so 65 to 84 wait as well.
        if (kind < 65) {
          // Recorded before it is played: the input may change the scene and with it the node's
          // path, and if it raises an error the record already holds it.
          if (const std::optional<std::string> path = walk_path(game_, a)) {
            act("tap " + *path);
          } else {
            act("press " + walk_point(host.point_of(a)));
            act("release");
          }
          host.tap_at(host.point_of(a));
          host.step_seconds(0.3f);
        } else if (kind < 85 && nodes.size() > 1) {
          // Half the drags take an item from the bar, as a player trying items on things would.
          std::vector<SceneNode*> items;
          for (SceneNode* n : nodes)
            if (const std::optional<std::string> path = walk_path(game_, *n); path && path->rfind("item:", 0) == 0)
              items.push_back(n);
          SceneNode& from = !items.empty() && (rng_() & 1)
                                ? *items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng_)]
                                : a;
          SceneNode& b = *nodes[pick(rng_)];
          const std::optional<std::string> from_path = walk_path(game_, from), to_path = walk_path(game_, b);
          if (from_path && to_path) {
            act("drag " + *from_path + " " + *to_path);
          } else {
            act("press " + walk_point(host.point_of(from)));
            act("release " + walk_point(host.point_of(b)));
          }
          host.drag(host.point_of(from), host.point_of(b), 20);
          host.step_seconds(0.3f);
        } else {
          const float s = std::uniform_real_distribution<float>(0.2f, 2.f)(rng_);
          char buf[32];
          std::snprintf(buf, sizeof buf, "wait %.1f", s);
          act(buf);
          host.step_seconds(s);
        }
      }
      const float spent = float(game_.scene().clock().time - before);
      // A turn must add time or the loop might not end. When the clock stood still or went back,
      // spent is 0 or less and one host step is counted instead.
      const float step = spent > 0 ? spent : dt;
      played += step;
      since_restart += step;
      if (std::string bad = errors(); !bad.empty()) {
        r.problem = bad;
        break;
      }
      // Only an unbroken stretch counts: one turn with something to reach and the gate open sets
      // it back to 0.
      stuck = (nodes.empty() || gate_shut) ? stuck + step : 0;
      if (stuck >= opt_.stuck_seconds) {
        r.problem = std::string("stuck: ") +
                    (nodes.empty() ? "nothing on the screen can be tapped" : "the input gate stays shut") + " for " +
                    std::to_string(int(stuck)) + " s";
        break;
      }
      ++r.actions;
    }
    r.seconds = played;
    return finish(r);
  }

 private:
  static GameHostOptions host_options(const ExploreOptions& o) {
    GameHostOptions h;
    h.platform = o.platform;
    h.data_dir = o.data_dir;
    return h;
  }

  ExploreResult& finish(ExploreResult& r) {
    r.ok = r.problem.empty();
    r.last_actions.assign(last_.begin(), last_.end());
    return r;
  }

  // The record replays as explored: the same seed at each start, and the same wait after an input.
  std::string start(bool again) {
    const std::string bad = again ? game_.restart() : game_.start();
    seed_game_rng(opt_.seed);
    act("seed " + std::to_string(opt_.seed), false);
    if (!again) act("settle 0.3", false);
    if (!bad.empty()) return bad;
    return errors();
  }

  // `keep`: among the last actions a report shows. Every action goes to on_action, the record.
  void act(const std::string& line, bool keep = true) {
    if (keep) {
      last_.push_back(line);
      if (last_.size() > kKeptActions) last_.pop_front();
    }
    if (opt_.on_action) opt_.on_action(line);
  }

  std::string errors() {
    for (const LogLine& l : game_.take_log()) {
      if (l.level != LogLevel::Error) continue;
      bool allowed = false;
      for (const std::string& t : opt_.allowed_errors) allowed = allowed || l.text.find(t) != std::string::npos;
      if (!allowed) return "the game logged an error: " + l.text;
    }
    return "";
  }

  // Ends the program and starts it again; the save must come back as it was.
  std::string reload() {
    act("restart");
    Global::SaveData before, after;
    std::string why;
    // Read before the restart, since the new run may write the file. Having no save is accepted,
    // and then only the start itself is checked.
    const bool had = game_.read_save(before, why);
    // A missing file is told apart only by the words of `why`, so this text must follow the
    // wording read_save uses.
    if (!had && why.find("no save file") == std::string::npos) return "the save cannot be read: " + why;
    if (std::string bad = start(true); !bad.empty()) return "after a restart: " + bad;
    if (!had) return "";
    if (!game_.read_save(after, why)) return "after a restart the save cannot be read: " + why;
    // The encoded forms are compared, so a difference counts only where encode_save writes it.
    if (encode_save(before) != encode_save(after)) return "after a restart the save holds something else";
    return "";
  }

  ExploreOptions opt_;
  GameHost game_;
  // Kept apart from the game's generator, so the explorer's draws do not shift the game's own
  // random sequence.
  std::mt19937 rng_;
  std::deque<std::string> last_;
};

}  // namespace

ExploreResult explore_game(const std::string& game_dir, const ExploreOptions& options) {
  Explorer e(game_dir, options);
  return e.run();
}

}  // namespace lk
