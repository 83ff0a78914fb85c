/*
 * Turns a walkthrough text into checked steps and plays them against a headless game until one
 * fails. parse_walkthrough splits each line into words, looks the verb up in a table and validates
 * the arguments, so that Session can later convert them without checking again. run_playthrough
 * boots one Session, runs the steps in order and after each one looks for error lines the game
 * logged. A Session holds what steps share: the game, the log since the last program start, the
 * settle time and the held pointer.
 */
#include "game/tools/playthrough.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/random.h"
#include "game/tools/game_host.h"
#include "game/ui/Feedback.h"
#include "host/io/save_store.h"
#include "host/io/save_writer.h"
#include "host/log.h"
#include "host/scene/registry.h"

namespace lk {

namespace {

// The counts leave out the verb itself, and parse_walkthrough compares them with the arguments
// after joining free text into one.
struct Verb {
  const char* name;
  int min_args, max_args;  // max -1: the rest of the line
};
// A verb added here also needs a branch in Session::run, which lets a step without one pass and do
// nothing. Argument rules beyond the count belong in check_args.
constexpr Verb kVerbs[] = {
    {"tap", 1, 1},           {"drag", 2, 2},        {"wait", 1, 1},          {"wait-until-shown", 1, 2},
    {"key", 1, 1},           {"answer", 2, 2},      {"close-ad", 0, 1},      {"expect-shown", 1, 1},
    {"expect-hidden", 1, 1}, {"expect-flag", 2, 3}, {"expect-items", 1, -1}, {"expect-text", 1, -1},
    {"expect-played", 1, 1}, {"expect-log", 1, -1}, {"settle", 1, 1},        {"restart", 0, 0},
    {"shot", 1, 1},          {"seed", 1, 1},        {"show-hotspots", 0, 1}, {"press", 1, 1},
    {"move-to", 1, -1},      {"release", 0, 1},     {"expect-value", 3, -1}, {"time-scale", 1, 1},
    {"focus", 1, 1},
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

// One word of a line: its text (quotes removed) and where it ends in the line.
struct Word {
  // The end offset lies just past the word, closing quote included; parse_walkthrough cuts the
  // untouched rest of the line from there.
  std::string text;
  size_t end = 0;
};

// Words are separated by blanks; a word in double quotes may hold blanks ("Bg1/old chest").
// `error` is set for a quote that is not closed.
std::vector<Word> split_words(const std::string& line, std::string& error) {
  std::vector<Word> out;
  size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t\r", i);
    if (i == std::string::npos) break;
    Word w;
    // A quote counts only at the start of a word. An empty pair of quotes gives an empty word,
    // which still counts as an argument.
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        error = "a quote is not closed";
        return out;
      }
      w.text = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const size_t stop = line.find_first_of(" \t\r", i);
      w.text = line.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
      i = stop == std::string::npos ? line.size() : stop;
    }
    w.end = i;
    out.push_back(std::move(w));
  }
  return out;
}

// Plain decimal numbers only ("0.5", "2"); strtof would also take "inf", "0x1p3" and "1e9".
std::optional<float> parse_float(const std::string& s) {
  // With digits and dots alone allowed, a sign is refused too, so every result is zero or more;
  // parse_point handles the minus itself.
  if (s.empty() || s.size() > 16) return std::nullopt;
  for (char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // strtof must have used the whole text: "1.2.3" stops at the second dot and "." converts
  // nothing, so both are refused.
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

std::optional<int> parse_int(const std::string& s) {
  // The lk:: is needed: a plain parse_int here would name this very function and recurse without
  // end.
  const IntParse p = lk::parse_int(s);
  return p.ok() ? std::optional<int>(p.value) : std::nullopt;
}

// Accepts 0 to 3600 seconds; on failure `out` keeps its value.
bool parse_seconds(const std::string& s, float& out) {
  const std::optional<float> v = parse_float(s);
  if (!v || !(*v >= 0) || *v > 3600) return false;
  out = *v;
  return true;
}

// shift-tab maps to the same key as tab; Session::key tells them apart by name and holds Shift
// around the press.
constexpr std::pair<const char*, Key> kKeys[] = {{"escape", Key::Escape}, {"back", Key::Back},   {"left", Key::Left},
                                                 {"right", Key::Right},   {"up", Key::Up},       {"down", Key::Down},
                                                 {"enter", Key::Enter},   {"space", Key::Space}, {"tab", Key::Tab},
                                                 {"shift-tab", Key::Tab}};

bool key_of(const std::string& s, Key& k) {
  for (const auto& [n, key] : kKeys)
    if (s == n) {
      k = key;
      return true;
    }
  return false;
}

// The pointer leads into `d` and is good only as long as `d` lives. Null means an unknown name,
// which check_args relies on to refuse it.
const FlagArray* flag_array(const Global::SaveData& d, const std::string& name) {
  if (name == "hit_arr") return &d.hit_arr;
  if (name == "obj_arr") return &d.obj_arr;
  if (name == "obj_eff_arr1") return &d.obj_eff_arr1;
  if (name == "seen_arr") return &d.seen_arr;
  if (name == "code_arr") return &d.code_arr;
  if (name == "door_arr") return &d.door_arr;
  return nullptr;
}

// "@X,Y": a point in canvas units; signed decimals.
std::optional<Vec2> parse_point(const std::string& s) {
  // The shortest point, "@1,2", has four characters.
  if (s.size() < 4 || s[0] != '@') return std::nullopt;
  const size_t comma = s.find(',');
  if (comma == std::string::npos) return std::nullopt;
  // Takes the minus off before parse_float, which refuses signs: "@-3.5,20" gives x -3.5 and y 20.
  // A second minus is left in the text and fails.
  auto num = [](std::string t) -> std::optional<float> {
    const bool neg = !t.empty() && t[0] == '-';
    if (neg) t.erase(0, 1);
    const std::optional<float> v = parse_float(t);
    return v ? std::optional<float>(neg ? -*v : *v) : std::nullopt;
  };
  const std::optional<float> x = num(s.substr(1, comma - 1)), y = num(s.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Vec2{*x, *y};
}

// No value means the word is not a level: parse_walkthrough then takes it as part of the text, and
// find_log accepts lines of any level.
std::optional<LogLevel> level_of(const std::string& s) {
  if (s == "info") return LogLevel::Info;
  if (s == "warning") return LogLevel::Warning;
  if (s == "error") return LogLevel::Error;
  return std::nullopt;
}

// Checks a step's arguments beyond their count; "" when they are usable.
std::string check_args(const WalkStep& s) {
  // The argument count must have been checked before, as a[0] and a[1] are read directly.
  // Session::run in turn dereferences the parsed numbers without a test, so whatever it converts
  // has to be refused here when malformed.
  const auto& a = s.args;
  float secs = 0;
  if ((s.verb == "wait" || s.verb == "settle") && !parse_seconds(a[0], secs)) return "not a number of seconds: " + a[0];
  // Both verbs take their time limit as an optional last argument, hence the size tests.
  if ((s.verb == "wait-until-shown" && a.size() == 2) || (s.verb == "close-ad" && a.size() == 1))
    if (!parse_seconds(a.back(), secs)) return "not a number of seconds: " + a.back();
  if (s.verb == "seed" && !parse_int(a[0])) return "not a whole number: " + a[0];
  Key k;
  if (s.verb == "show-hotspots" && !a.empty() && !parse_int(a[0])) return "not a count: " + a[0];
  if (s.verb == "key" && !key_of(a[0], k))
    return "unknown key " + a[0] + " (valid: escape, back, left, right, up, down, enter, space, tab, shift-tab)";
  if (s.verb == "answer" && a[1] != "accept" && a[1] != "neutral" && a[1] != "decline")
    return "button must be accept, neutral or decline, not " + a[1];
  if (s.verb == "expect-flag") {
    // A default save, used just to ask flag_array whether the name exists.
    const Global::SaveData d;
    if (a[0] == "resume") {
      if (a.size() != 2) return "expect-flag resume true|false";
    } else {
      if (!flag_array(d, a[0])) return "unknown flag array " + a[0];
      if (a.size() != 3) return "expect-flag ARRAY INDEX true|false";
      // The size test above comes first so that a[1] is known to be the index and not the expected
      // value.
      const std::optional<int> i = parse_int(a[1]);
      if (!i || !Global::flag_index_ok(*i)) return "flag index must be 0 ... 104, not " + a[1];
    }
    if (a.back() != "true" && a.back() != "false") return "expected true or false, not " + a.back();
  }
  if (s.verb == "time-scale") {
    const std::optional<float> v = parse_float(a[0]);
    if (!v || *v > 100) return "not a time scale (0 ... 100): " + a[0];
  }
  // Only the form of a point can be judged now; whether a node path leads anywhere is known when
  // the step runs.
  for (const std::string& p : a)
    if ((s.verb == "press" || s.verb == "move-to" || s.verb == "release") && p.rfind("@", 0) == 0 && !parse_point(p))
      return "not a point @X,Y: " + p;
  // An empty text is found in every line, so the step would pass on whatever was logged.
  if (s.verb == "expect-log" && a.size() == 2 && a[1].empty()) return "no text to look for";
  // The name becomes a file in the shots folder, and only there.
  if (s.verb == "shot" && (a[0].empty() || a[0][0] == '.' || a[0].find_first_of("/\\") != std::string::npos))
    return "a shot name is a file name (no /, \\ or leading dot): " + a[0];
  // "none" counts only when it stands alone; in "none 3" it is read as an item number and refused.
  if (s.verb == "expect-items" && !(a.size() == 1 && a[0] == "none"))
    for (const std::string& n : a)
      if (const std::optional<int> i = parse_int(n); !i || *i < 1 || *i > 104)
        return "item numbers are 1 ... 104, not " + n;
  return "";
}

}  // namespace

// Goes on after a bad line, so `errors` gets one entry for each faulty line, in file order, while
// `steps` holds the good ones. run_playthrough plays nothing unless `errors` is empty.
ParsedWalkthrough parse_walkthrough(const std::string& text, const std::string& file_name) {
  ParsedWalkthrough p;
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    // The comment is cut before the words are split, so a # ends the line even inside quotes.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::string where = file_name + ":" + std::to_string(n) + ": ";
    std::string quote_error;
    const std::vector<Word> words = split_words(line, quote_error);
    if (!quote_error.empty()) {
      p.errors.push_back(where + quote_error);
      continue;
    }
    if (words.empty()) continue;
    const Verb* v = find_verb(words[0].text);
    if (!v) {
      p.errors.push_back(where + "unknown step \"" + words[0].text + "\" (valid: " + verb_names() + ")");
      continue;
    }
    WalkStep s{n, words[0].text, {}};
    for (size_t i = 1; i < words.size(); ++i) s.args.push_back(words[i].text);
    // Rebuilds the arguments from the raw line, because splitting has lost the spacing.
    // "expect-log error no such file" becomes "error" and "no such file"; "expect-log saved"
    // becomes "" and "saved". "expect-log error" has no words after the level, so it looks for the
    // text "error" at any level.
    if ((s.verb == "expect-text" || s.verb == "expect-log" || s.verb == "expect-value") && !s.args.empty()) {
      // Texts and values keep their inner spacing: the rest of the line after the fixed arguments
      // is one argument. expect-log's fixed argument is its level ("" for any level); a value is
      // JSON, so its quotes stay.
      const size_t fixed = s.verb == "expect-text"    ? 1
                           : s.verb == "expect-value" ? std::min<size_t>(2, s.args.size())
                                                      : (level_of(s.args[0]) && words.size() > 2 ? 1 : 0);
      std::vector<std::string> a(s.args.begin(), s.args.begin() + long(fixed));
      // Keeps the level at index 0 and the text at index 1 for check_args, find_log and
      // allowed_errors, whether or not a level was written.
      if (s.verb == "expect-log" && fixed == 0) a.push_back("");
      if (words.size() > 1 + fixed) {
        // Word 0 is the verb, so words[fixed] is the last fixed argument, or the verb when there
        // is none. The blanks around the rest are trimmed; to keep them, the text has to be
        // quoted.
        std::string rest = line.substr(words[fixed].end);
        rest.erase(0, rest.find_first_not_of(" \t"));
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
        // A quoted text stands for itself.
        if (s.verb != "expect-value" && words.size() == 2 + fixed && rest.size() >= 2 && rest.front() == '"')
          rest = words.back().text;
        a.push_back(rest);
      }
      s.args = a;
    }
    const int count = int(s.args.size());
    // The table's minimum of 1 for expect-text and expect-log lets an incomplete line through, so
    // the count after joining is tested for them here. This has to come before check_args, which
    // indexes the arguments.
    if (count < v->min_args || (v->max_args >= 0 && count > v->max_args) || (s.verb == "expect-text" && count < 2) ||
        (s.verb == "expect-log" && count < 2) || (s.verb == "expect-value" && count != 3)) {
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

// One run of a walkthrough: it owns the game and, when it made one, the folder in memory. The
// durability switch is global to the process, so it is set for the life of the Session and put
// back in the destructor.
class Session {
 public:
  // A walkthrough's saves are real files (written whole and renamed into place, with the backup)
  // but not flushed to the disk: a run never outlives a power cut, and fsync would set its pace.
  Session(const std::string& game_dir, const PlaythroughOptions& o)
      : durable_before_(durable_writes()), opt_(with_data_dir(o, memory_dir_)), game_(game_dir, host_options(opt_)) {
    set_durable_writes(false);
  }
  ~Session() {
    // Saves still queued are written out before the switch goes back and before their folder is
    // removed.
    SaveWriter::shared().flush();
    set_durable_writes(durable_before_);
    std::error_code ec;
    // An empty name means the folder was given by the caller or left to the host, and is not this
    // class's to delete. Failure to remove it is ignored.
    if (!memory_dir_.empty()) std::filesystem::remove_all(memory_dir_, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A folder of its own in memory when the machine has one and no folder was given: the run's
  // pace does not depend on the disk. Otherwise the host makes a temporary folder.
  static PlaythroughOptions with_data_dir(PlaythroughOptions o, std::string& memory_dir) {
    // mkdtemp fills in the X's in place, so on success memory_dir holds the real name. In the
    // other cases it is cleared, which keeps the destructor from deleting a folder the run did not
    // make.
    if (!o.data_dir.empty() || !mkdtemp(memory_dir.data()))
      memory_dir.clear();
    else
      o.data_dir = memory_dir;
    return o;
  }

  // Starts (or restarts) the program: a fresh scene, class state and services.
  std::string boot(bool again) {
    // Emptied before the start, so that lines logged while starting are kept and later searches
    // see this program run alone. The settle time is not reset and carries over a restart.
    run_log_.clear();
    const std::string bad = again ? game_.restart() : game_.start();
    // The new program knows nothing of a press made in the old one, so a release without a new
    // press must be refused.
    held_ = false;
    return bad;
  }

  // Runs a step; errors the game logs are not judged here (see new_errors).
  std::string run(const WalkStep& st) {
    const auto& a = st.args;
    HeadlessHost& host = game_.host();
    // Stays "" when the step passes. The chain has no final else, so a shot without an on_shot
    // callback passes as well.
    std::string failure;
    if (st.verb == "tap") {
      // An input that was refused is not followed by settle time, since the run ends there.
      failure = opt_.keys_only ? key_tap(a[0]) : game_.tap(a[0]);
      if (failure.empty()) settle();
    } else if (st.verb == "drag") {
      failure = opt_.keys_only ? key_drag(a[0], a[1]) : game_.drag(a[0], a[1]);
      if (failure.empty()) settle();
    } else if (st.verb == "focus")
      failure = focus(a[0]);
    else if (st.verb == "press" || st.verb == "move-to" || st.verb == "release")
      failure = pointer_step(st);
    else if (st.verb == "wait")
      host.step_seconds(*parse_float(a[0]));
    else if (st.verb == "wait-until-shown") {
      const float max = a.size() > 1 ? *parse_float(a[1]) : 10.f;
      // The limit is game time, and the condition is tested as the frames run, so the step ends
      // soon after the node appears.
      if (!host.run_until([&] { return game_.shown(a[0]); }, max))
        failure = "not shown within " + (a.size() > 1 ? a[1] + " s" : std::string("10 s"));
    } else if (st.verb == "key")
      key(a[0]);
    else if (st.verb == "answer")
      failure = answer(a[0], a[1]);
    else if (st.verb == "close-ad")
      failure = close_ad(a.empty() ? 30.f : *parse_float(a[0]));
    else if (st.verb == "expect-shown") {
      if (!game_.shown(a[0])) failure = game_.find(a[0]) ? "hidden" + game_.hidden_because(a[0]) : "no such node";
    } else if (st.verb == "expect-hidden") {
      // A node that does not exist counts as hidden too.
      if (game_.shown(a[0])) failure = "shown";
    } else if (st.verb == "expect-flag")
      failure = expect_flag(a);
    else if (st.verb == "expect-items")
      failure = expect_items(a);
    else if (st.verb == "expect-text")
      failure = expect_text(a[0], a[1]);
    else if (st.verb == "expect-value")
      failure = expect_value(a[0], a[1], a[2]);
    else if (st.verb == "expect-played") {
      // The count starts afresh with each program start, because GameHost makes a new audio
      // service then.
      if (game_.audio().started_count(a[0]) == 0) failure = "not played since the program started";
    } else if (st.verb == "expect-log") {
      // The search covers all lines since the program started, not just those of the step before.
      collect_log();
      if (!find_log(a[0], a[1])) failure = "no log line contains it";
    } else if (st.verb == "time-scale")
      game_.scene().set_time_scale(*parse_float(a[0]));
    else if (st.verb == "settle")
      settle_ = *parse_float(a[0]);
    else if (st.verb == "restart")
      failure = boot(true);
    else if (st.verb == "seed")
      seed_game_rng(uint32_t(*parse_int(a[0])));
    else if (st.verb == "show-hotspots")
      failure = show_hotspots(a.empty() ? 1 : *parse_int(a[0]));
    else if (st.verb == "shot" && opt_.on_shot)
      failure = opt_.on_shot(game_.scene(), a[0]);
    return failure;
  }

  // Error lines logged since the last call that none of `allowed` (texts of "expect-log error"
  // steps) names; the first such line as a failure, or "".
  std::string new_errors(const std::vector<std::string>& allowed) {
    // Lines from before this point were collected earlier and are not judged again.
    const size_t before = run_log_.size();
    collect_log();
    for (size_t i = before; i < run_log_.size(); ++i) {
      if (run_log_[i].level != LogLevel::Error) continue;
      bool ok = false;
      // A text matches anywhere in the line, and one text excuses any number of lines that contain
      // it.
      for (const std::string& t : allowed) ok = ok || run_log_[i].text.find(t) != std::string::npos;
      if (!ok) return "the game logged an error: " + run_log_[i].text;
    }
    return "";
  }

 private:
  static GameHostOptions host_options(const PlaythroughOptions& o) {
    GameHostOptions h;
    h.platform = o.platform;
    h.data_dir = o.data_dir;
    h.step_seconds = o.step_seconds;
    h.on_start = o.on_start;
    return h;
  }

  // Presses the show-hotspots key as a player would and counts the outlines a frame later.
  std::string show_hotspots(int at_least) {
    game_.host().tap_key(Key::ShowHotspots);
    Feedback* f = Feedback::of(game_.scene().root());
    if (!f) return "the game has no Feedback behaviour";
    // Without an argument one outline is enough; with 0 the step merely requires the Feedback
    // behaviour.
    const int n = int(f->outlined().size());
    if (n < at_least) return std::to_string(n) + " outlines shown, expected at least " + std::to_string(at_least);
    return "";
  }

  void settle() { game_.host().step_seconds(settle_); }

  void key(const std::string& name) {
    // check_args has already refused unknown names, so this starting value is replaced.
    Key k = Key::Escape;
    key_of(name, k);
    HeadlessHost& host = game_.host();
    if (name == "shift-tab") host.key_down(Key::Shift);
    host.tap_key(k);
    if (name == "shift-tab") host.key_up(Key::Shift);
    settle();
  }

  // One key press and let go, in one frame.
  void press_key(Key k) {
    HeadlessHost& host = game_.host();
    host.key_down(k);
    host.key_up(k);
    host.step();
  }

  // Tab or Shift+Tab, whichever reaches the node in fewer presses, until the ring is on it.
  std::string focus(const std::string& path) {
    SceneNode* target = game_.find(path);
    if (!target) return path.rfind("item:", 0) == 0 ? "the item is not in the inventory" : "no such node";
    KeyFocus& kf = game_.keys();
    for (int presses = 0; kf.focused() != target; ++presses) {
      // The order and the focused node are read again before each press, as a frame may have
      // changed what can be reached.
      const std::vector<SceneNode*> list = kf.order();
      const auto t = std::find(list.begin(), list.end(), target);
      // pressable is asked just for its reason; when it sees no obstacle, the plain "not
      // reachable" is given.
      if (t == list.end()) {
        Vec2 at;
        const std::string why = game_.pressable(path, at);
        return "the keyboard focus cannot reach it (" + (why.empty() ? std::string("not reachable") : why) + ")";
      }
      // One trip round the list is the most it can take; beyond that the ring is not getting
      // closer, and the loop would never end.
      if (presses > int(list.size()))
        return "the keyboard focus does not arrive (" + std::to_string(presses) + " presses)";
      const long n = long(list.size());
      const auto c = std::find(list.begin(), list.end(), kf.focused());
      const long ti = long(t - list.begin());
      const long ci = c == list.end() ? -1 : long(c - list.begin());
      // With five nodes, the ring on index 1 and the target at 4, forward is (4 - 1 + 5) % 5 = 3
      // and back is (1 - 4 + 5) % 5 = 2, so Shift+Tab is used. Without a focused node Tab is taken
      // to enter at the first and Shift+Tab at the last, which for index 4 makes 5 against 1. A
      // tie goes to Tab.
      const long forward = ci < 0 ? ti + 1 : (ti - ci + n) % n;
      const long back = ci < 0 ? n - ti : (ci - ti + n) % n;
      HeadlessHost& host = game_.host();
      if (back < forward) host.key_down(Key::Shift);
      press_key(Key::Tab);
      if (back < forward) host.key_up(Key::Shift);
    }
    return "";
  }

  std::string key_tap(const std::string& path) {
    // Moves the ring first; Enter acts on the focused node, so it must not be pressed when the
    // target was not reached.
    if (std::string bad = focus(path); !bad.empty()) return bad;
    HeadlessHost& host = game_.host();
    host.key_down(Key::Enter);
    host.step();
    host.key_up(Key::Enter);
    host.step(2);  // the release is decided the frame after the key is let go
    return "";
  }

  std::string key_drag(const std::string& from, const std::string& to) {
    // The first Enter picks the item up and the second, on the target, lets it go.
    if (std::string bad = key_tap(from); !bad.empty()) return "from: " + bad;
    if (!game_.keys().carrying()) return "from: Enter did not pick it up";
    SceneNode* target = game_.find(to);
    if (!target) return "to: no such node";
    if (!target->active_in_hierarchy()) return "to: hidden" + game_.hidden_because(to);
    if (std::string bad = key_tap(to); !bad.empty()) return "to: " + bad;
    // Gives the drop up to a second to finish. Running out of time is not a failure here; a later
    // expect step has to show the effect.
    game_.host().run_until([&] { return !game_.keys().carrying(); }, 1.f);
    return "";
  }

  // A point: "@X,Y" or a node's collider centre (the node must exist and be shown).
  std::string point(const std::string& p, Vec2& at) {
    if (std::optional<Vec2> v = parse_point(p)) {
      at = *v;
      return "";
    }
    // Unlike a press, a move may end on a node that is covered or has its collider disabled, so
    // pressable is not used.
    SceneNode* n = game_.find(p);
    if (!n) return p + ": no such node";
    if (!n->active_in_hierarchy()) return p + ": hidden" + game_.hidden_because(p);
    at = game_.host().point_of(*n);
    return "";
  }

  // press / move-to / release: the pointer stays down between them, and every frame while it is
  // held delivers a drag to the pressed node.
  std::string pointer_step(const WalkStep& st) {
    HeadlessHost& host = game_.host();
    if (st.verb == "press") {
      if (held_) return "the pointer is already pressed";
      Vec2 at;
      if (st.args[0].rfind("@", 0) == 0) {
        // The result can be ignored: check_args has verified the form of an @ point, and such a
        // point needs no node. It is pressed whatever lies there.
        point(st.args[0], at);
      } else if (std::string bad = game_.pressable(st.args[0], at); !bad.empty())
        return bad;
      host.pointer_down(at);
      host.step();
      held_ = true;
      pointer_ = at;
      return "";
    }
    if (!held_) return "the pointer is not pressed (press first)";
    // A release with a point moves there first and then lets go; without one it lets go where the
    // pointer is.
    for (const std::string& p : st.args) {
      Vec2 to;
      if (std::string bad = point(p, to); !bad.empty()) return bad;
      // Ten frames for each point, whatever the distance: from x 0 to 100 the pointer passes 10,
      // 20 and so on up to 100, so the game sees a path and not a jump.
      for (int i = 1; i <= 10; ++i) {
        host.pointer_move(pointer_ + (to - pointer_) * (float(i) / 10.f));
        host.step();
      }
      pointer_ = to;
    }
    if (st.verb == "release") {
      host.pointer_up(pointer_);
      host.step();
      held_ = false;
      // Press and move-to do not settle, so the next step follows while the pointer is still held.
      settle();
    }
    return "";
  }

  std::string answer(const std::string& title, const std::string& button) {
    EngineDialogs& dialogs = game_.dialogs();
    // A dialog may open some frames after the input that caused it, so up to 5 s of game time are
    // allowed.
    if (!dialogs.showing()) {
      if (!game_.host().run_until([&] { return dialogs.showing(); }, 5.f)) return "no dialog is open";
    }
    std::string want = title;
    // Lets a title be written as one word without quotes: Quit_game matches a title containing
    // "Quit game". A part of the title is enough.
    for (char& c : want) c = c == '_' ? ' ' : c;
    const std::string& have = dialogs.current().title;
    if (have.find(want) == std::string::npos) return "the open dialog is \"" + have + "\"";
    const DialogAnswer ans = button == "accept"    ? DialogAnswer::Accept
                             : button == "neutral" ? DialogAnswer::Neutral
                                                   : DialogAnswer::Decline;
    if (opt_.keys_only) {
      if (std::string bad = key_tap("dialog/panel/" + button); !bad.empty()) return bad;
    } else if (!dialogs.answer(ans))
      return "the dialog has no " + button + " button";
    settle();
    return "";
  }

  std::string close_ad(float max_seconds) {
    SimulatedAdNetwork& ads = game_.ads();
    // The wait is for the close button, not for the ad; on a timeout the message tells whether
    // there was an ad at all.
    if (!game_.host().run_until([&] { return ads.close_available(); }, max_seconds))
      return ads.showing().empty() ? "no ad on screen" : "the ad offers no close button";
    if (opt_.keys_only) {
      if (std::string bad = key_tap("ad_overlay/close"); !bad.empty()) return bad;
    } else
      ads.close();
    settle();
    return "";
  }

  std::string expect_flag(const std::vector<std::string>& a) {
    Global::SaveData d;
    std::string why;
    // Looks at the file on disk, not at the running game, so the step also fails when the change
    // was never saved.
    if (!game_.read_save(d, why)) return why;
    const bool want = a.back() == "true";
    const bool have = a[0] == "resume" ? d.resume : (*flag_array(d, a[0]))[size_t(*parse_int(a[1]))];
    return have == want ? "" : std::string("the save file has ") + (have ? "true" : "false");
  }

  std::string expect_items(const std::vector<std::string>& a) {
    Global::SaveData d;
    std::string why;
    if (!game_.read_save(d, why)) return why;
    std::vector<int> have, want;
    // Empty slots are 0 and are left out, but the order counts: slots 5, 0, 9 match "5 9" and not
    // "9 5".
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
    SceneNode* n = game_.find(path);
    if (!n) return "no such node";
    if (!n->text()) return "the node has no text";
    return n->text()->text == text ? "" : "the text is \"" + n->text()->text + "\"";
  }

  std::string expect_value(const std::string& path, const std::string& field, const std::string& value) {
    SceneNode* n = game_.find(path);
    if (!n) return "no such node";
    // "Class.field" limits the search to behaviours of that class; without a dot, the first
    // behaviour that has the field decides.
    const size_t dot = field.find('.');
    const std::string cls = dot == std::string::npos ? "" : field.substr(0, dot);
    const std::string name = dot == std::string::npos ? field : field.substr(dot + 1);
    std::string classes;
    for (const auto& b : n->behaviours()) {
      const ClassInfo* info = b->class_info();
      if (!info) continue;
      classes += (classes.empty() ? "" : ", ") + info->name;
      if (!cls.empty() && info->name != cls) continue;
      // A field is read from this behaviour. If there is none of that name, the class's state is
      // tried, which is read without an instance.
      if (const FieldInfo* f = info->field(name); f && f->write) return same_value(f->write(*b), value);
      if (const StateInfo* st = info->state(name)) return same_value(st->write(), value);
    }
    return "no behaviour of the node has the field " + field +
           " (behaviours: " + (classes.empty() ? std::string("none") : classes) + ")";
  }

  static bool same_json(const nlohmann::json& have, const nlohmann::json& want) {
    // The tolerance lets a float such as 0.1 match the decimal text, and 1 match 1.0. It is
    // absolute and does not grow with the value.
    if (have.is_number() && want.is_number()) return std::fabs(have.get<double>() - want.get<double>()) <= 1e-4;
    if (have.is_array() && want.is_array()) {
      if (have.size() != want.size()) return false;
      for (size_t i = 0; i < have.size(); ++i)
        if (!same_json(have[i], want[i])) return false;
      return true;
    }
    // Objects are compared exactly, including the numbers in them, as the tolerance reaches
    // through arrays alone.
    return have == want;
  }

  static std::string same_value(const nlohmann::json& have, const std::string& value) {
    // Parsing without exceptions gives a discarded value for text that is not JSON. true is thus a
    // boolean, while "true" in quotes and a bare word such as open are texts.
    nlohmann::json want = nlohmann::json::parse(value, nullptr, false);
    if (want.is_discarded()) want = value;  // a bare word is a text
    return same_json(have, want) ? "" : "the value is " + have.dump();
  }

  bool find_log(const std::string& level, const std::string& text) {
    const std::optional<LogLevel> want = level_of(level);
    for (const LogLine& l : run_log_)
      if ((!want || l.level == *want) && l.text.find(text) != std::string::npos) return true;
    return false;
  }

  void collect_log() {
    // take_log empties the game's log, so a line dropped here could not be searched for later.
    for (LogLine& l : game_.take_log()) run_log_.push_back(std::move(l));
  }

  // These four are initialised in this order and depend on it: with_data_dir changes memory_dir_
  // while opt_ is being made, and game_ is built from opt_.
  bool durable_before_;                                       // the save store's durability switch before this run
  std::string memory_dir_ = "/dev/shm/latchkey-walk-XXXXXX";  // the run's data folder, removed after it
  PlaythroughOptions opt_;
  GameHost game_;
  std::vector<LogLine> run_log_;
  // Game seconds run after an input before the next step; the settle step changes it for the rest
  // of the walkthrough.
  float settle_ = 0.4f;
  bool held_ = false;
  // Where the pointer was last sent, the start of the next move; it has meaning only while held_
  // is true.
  Vec2 pointer_;
};

// Texts of the "expect-log error" steps that follow step i without another step between them.
std::vector<std::string> allowed_errors(const std::vector<WalkStep>& steps, size_t i) {
  std::vector<std::string> out;
  // For the start of the program i is size_t(-1), and i + 1 wraps round to 0, so the search begins
  // at the first step. An expect-log step of another level does not end the search, but adds
  // nothing.
  for (size_t j = i + 1; j < steps.size() && steps[j].verb == "expect-log"; ++j)
    if (steps[j].args[0] == "error") out.push_back(steps[j].args[1]);
  return out;
}

}  // namespace

PlaythroughResult run_playthrough(const std::string& game_dir, const ParsedWalkthrough& walk,
                                  const std::string& file_name, const PlaythroughOptions& options) {
  PlaythroughResult r;
  // One bad line stops the whole walkthrough before a game is loaded; the first error is reported.
  if (!walk.errors.empty()) {
    r.failure = walk.errors.front();
    return r;
  }
  Session s(game_dir, options);
  std::string bad = s.boot(false);
  // Errors while starting may be allowed by "expect-log error" steps at the very top.
  if (bad.empty()) bad = s.new_errors(allowed_errors(walk.steps, size_t(-1)));
  if (!bad.empty()) {
    r.failure = file_name + ": at start: " + bad;
    return r;
  }
  for (size_t i = 0; i < walk.steps.size(); ++i) {
    const WalkStep& st = walk.steps[i];
    if (options.on_step) options.on_step(st);
    bad = s.run(st);
    // The log is judged only if the step itself passed, so a step's own reason comes before an
    // error the game logged.
    if (bad.empty()) bad = s.new_errors(allowed_errors(walk.steps, i));
    if (!bad.empty()) {
      std::string line = st.verb;
      // Empty arguments are left out, such as the "" that stands for a level that was not written.
      for (const std::string& a : st.args)
        if (!a.empty()) line += " " + a;
      r.failure = file_name + ":" + std::to_string(st.line) + ": " + line + ": " + bad;
      return r;
    }
    // Counts passed steps; the one that failed is not included.
    ++r.steps_run;
  }
  r.ok = true;
  return r;
}

}  // namespace lk
