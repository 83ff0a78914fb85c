// Pieces of the scene loader shared by its source files; not for use outside host/scene/loader*.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/fields.h"
#include "host/scene/loader.h"

namespace lk::loader_detail {

using json = nlohmann::json;

// ---- JSON text

// A key met again in the same object: the key and the byte offset of its second writing (the
// opening quote).
struct DuplicateKey {
  std::string key;
  size_t offset = 0;
};

struct ParsedText {
  bool ok = false;
  json value;
  std::string message;                       // why it failed
  int line = 0, column = 0;                  // where it failed
  std::vector<DuplicateKey> duplicate_keys;  // in the order they are written
};

// Parses with comments allowed, never throws; the nesting depth is checked before parsing.
ParsedText parse_json_text(std::string_view text, int max_depth);
// 1-based line and column of a byte offset.
void line_column(std::string_view text, size_t offset, int& line, int& column);

// ---- paths inside the game folder

// Normalises `path` ("a/./b/../c" -> "a/c"); false with a reason for absolute paths, backslashes,
// control characters and paths that climb out of the folder.
bool normalize_game_path(std::string_view path, std::string& out, std::string& why);
std::string parent_dir(const std::string& path);  // "rooms/bg1.json" -> "rooms"; "a.json" -> ""
std::string join_path(const std::string& dir, const std::string& rel);
std::string file_stem(const std::string& path);  // "rooms/bg1.json" -> "bg1"

// ---- repeat variables, substitution and expansion

struct Var {
  std::string name;
  json value;  // a number or a string
};
using Env = std::vector<Var>;  // innermost last; lookups search from the back

struct RepeatSpec {
  std::string index_name = "i", value_name = "v";
  long long from = 0, count = 0;
  bool has_values = false;
  std::vector<json> values;
  // Variables of iteration k (0 ≤ k < count).
  void bind(size_t k, Env& env) const;
};

struct ExpandState {
  size_t budget = 1000000;  // list elements a load may still produce through repeats
  std::string error;        // the first problem, set when a call returns false
};

// Reads {"count", "from", "values", "as", "value_as"} (already expanded).
bool parse_repeat(const json& rep, RepeatSpec& out, std::string& error, long long max_count);
// Arithmetic on numbers and variables: + - * / %, unary minus, parentheses.
bool eval_expression(std::string_view text, const Env& env, double& out, std::string& error);
// Inside a repeat: "{expr}" groups in text become their value ("{{" and "}}" are literal braces);
// a text starting with "=" is a formula and becomes a number ("==" keeps a literal "=").
bool substitute(const std::string& text, const Env& env, json& out, std::string& error);
// Copies `in`, substituting strings when `env` is not empty and expanding list elements written
// as {"repeat": rep, "value": x}.
bool expand(const json& in, const Env& env, json& out, ExpandState& state);
// Objects merge key by key (recursively); anything else in `over` replaces what `base` has.
void deep_merge(json& base, const json& over);

// ---- messages

// "a, b, c" (at most `limit` names, then "… (N more)").
std::string name_list(const std::vector<std::string>& names, size_t limit = 40);
// " (did you mean \"x\"?)" when a valid name is a close spelling of `got`, else "".
std::string suggestion(std::string_view got, const std::vector<std::string>& valid);

// ---- component objects

class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  virtual void report(const std::string& field, const std::string& message) = 0;
};

// Reads the keys of one JSON object into typed targets and reports unknown keys with the valid
// names. Field names in messages are prefix + "." + key (the key alone for an empty prefix).
class ObjectReader {
 public:
  ObjectReader(const json& object, ErrorSink& sink, std::string prefix);
  bool is_object() const { return object_.is_object(); }
  const json* find(const char* key);  // marks the key as known
  template <class T>
  bool field(const char* key, T& out) {
    const json* v = find(key);
    if (!v) return false;
    Ctx ctx(sink_, dot_, key);
    return FieldCodec<T>::read(*v, out, ctx);
  }
  // Reads a text key that must be one of `names`; `values[i]` is stored for `names[i]`.
  template <class E>
  bool choice(const char* key, E& out, const std::vector<std::string>& names, const std::vector<E>& values) {
    int index = -1;
    if (!choice_index(key, names, index)) return false;
    out = values[size_t(index)];
    return true;
  }
  void error(const std::string& key, const std::string& message);
  // Reports every key not asked for.
  void finish();

 private:
  // The field's name ("sprite.size") is put together only for a message.
  class Ctx : public FieldContext {
   public:
    Ctx(ErrorSink& s, const std::string& dot, const char* key) : sink_(s), dot_(dot), key_(key) {}
    void error(const std::string& message) override { sink_.report(dot_ + key_, message); }
    void resolve_node(const std::string&, std::function<void(SceneNode*)>) override {
      sink_.report(dot_ + key_, "node references are not allowed here");
    }
    void check_binding(const std::string&, const std::string&, const std::string&) override {
      sink_.report(dot_ + key_, "operation bindings are not allowed here");
    }

   private:
    ErrorSink& sink_;
    const std::string& dot_;
    const char* key_;
  };
  bool choice_index(const char* key, const std::vector<std::string>& names, int& index);

  const json& object_;
  ErrorSink& sink_;
  std::string prefix_, dot_;
  std::vector<std::string_view> known_;  // the keys asked for, with their lengths
};

struct SpriteRead {
  bool size_given = false, pivot_given = false;
};

// Component readers: each checks the object's keys and reports through `sink`.
void read_sprite(const json& v, Sprite& s, SpriteRead& how, ErrorSink& sink);
void read_mask(const json& v, SpriteMask& m, ErrorSink& sink);
void read_collider(const json& v, BoxCollider& c, ErrorSink& sink);
void read_text(const json& v, Text& t, ErrorSink& sink);
void read_fill(const json& v, FillImage& f, ErrorSink& sink);
void read_particles(const json& v, ParticleEmitter& p, ErrorSink& sink);
void read_audio(const json& v, AudioSource& a, ErrorSink& sink);
void read_animation(const json& v, Animation& a, ErrorSink& sink);

}  // namespace lk::loader_detail
