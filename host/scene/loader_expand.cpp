// Repeats, substitution of repeat variables, formulas and template merging.
#include <cmath>
#include <cstdio>

#include "host/scene/loader_detail.h"

namespace lk::loader_detail {

namespace {

// Expands repeats and the formulas and variables inside them, and merges JSON trees. expand()
// walks a value: strings go to substitute(), which uses the Expr parser for arithmetic, and list
// elements go to expand_element(), which turns a repeat into as many elements as it counts. The
// variables of the enclosing repeats travel down in an Env, and the remaining budget and the first
// error in an ExpandState. A false return ends the whole walk and leaves the output partly filled.
// deep_merge() stands apart and needs none of this state.
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// "row_2" passes; "2row", "a b" and empty text do not.
bool is_identifier(std::string_view s) {
  if (s.empty() || !is_ident_start(s[0])) return false;
  for (char c : s)
    if (!is_ident_char(c)) return false;
  return true;
}

// Searching from the back lets an inner repeat hide an outer variable of the same name. The
// pointer holds only until `env` is changed.
const Var* lookup(const Env& env, std::string_view name) {
  for (auto it = env.rbegin(); it != env.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

std::string env_names(const Env& env) {
  std::vector<std::string> names;
  for (const auto& v : env) names.push_back(v.name);
  return name_list(names);
}

// Recursive descent over: expr = term {(+|-) term}; term = unary {(*|/|%) unary};
// unary = (-|+) unary | primary; primary = number | name | ( expr ).
class Expr {
 public:
  // Keeps a view and references, so the text, the variables and the error string must outlive the
  // parser.
  Expr(std::string_view s, const Env& env, std::string& error) : s_(s), env_(env), error_(error) {}

  // The whole text must be used up: "2 3" parses the 2 and then fails on the 3. The finite check
  // catches results that overflowed on the way.
  bool run(double& out) {
    if (!expr(out)) return false;
    skip();
    if (pos_ != s_.size()) return fail("unexpected \"" + std::string(s_.substr(pos_, 1)) + "\"");
    if (!std::isfinite(out)) return fail("the result is not a finite number");
    return true;
  }

 private:
  // Keeps a message that is already there, so callers must pass in an empty error string to get
  // this one.
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = "in \"" + std::string(s_) + "\": " + why;
    return false;
  }
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  // Folds from left to right as it reads, so "10-4-3" is (10-4)-3 = 3.
  bool expr(double& out) {
    if (!term(out)) return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || (s_[pos_] != '+' && s_[pos_] != '-')) return true;
      const char op = s_[pos_++];
      double rhs;
      if (!term(rhs)) return false;
      out = op == '+' ? out + rhs : out - rhs;
    }
  }
  bool term(double& out) {
    if (!unary(out)) return false;
    for (;;) {
      skip();
      if (pos_ >= s_.size() || (s_[pos_] != '*' && s_[pos_] != '/' && s_[pos_] != '%')) return true;
      const char op = s_[pos_++];
      double rhs;
      if (!unary(rhs)) return false;
      if (op == '*') {
        out *= rhs;
      } else {
        // Covers % as well, where fmod would give NaN. fmod works on fractions and keeps the sign
        // of the left side: 7.5 % 2 is 1.5 and -7 % 3 is -1.
        if (rhs == 0) return fail("division by zero");
        out = op == '/' ? out / rhs : std::fmod(out, rhs);
      }
    }
  }
  bool unary(double& out) {
    skip();
    // Brackets and chains of signs both recurse through here, so this one counter bounds the
    // stack: 63 nested parentheses around a number pass, 64 fail. The count is not restored on
    // failure, which is harmless because a failure ends the parse.
    if (++depth_ > 64) return fail("nested too deeply");
    bool ok;
    if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) {
      const bool neg = s_[pos_++] == '-';
      ok = unary(out);
      if (ok && neg) out = -out;
    } else {
      ok = primary(out);
    }
    --depth_;
    return ok;
  }
  bool primary(double& out) {
    skip();
    if (pos_ >= s_.size()) return fail("a number or a name is missing");
    const char c = s_[pos_];
    // Braces group like parentheses, so "={i*1.21}" reads as written.
    if (c == '(' || c == '{') {
      const char closer = c == '(' ? ')' : '}';
      ++pos_;
      if (!expr(out)) return false;
      skip();
      if (pos_ < s_.size() && s_[pos_] == closer) return ++pos_, true;
      // At the end of the text or at the wrong closer the bracket is what is missing, as in "(1}";
      // in "(1 2)" the 2 is the unexpected part.
      if (pos_ >= s_.size() || s_[pos_] == ')' || s_[pos_] == '}')
        return fail(std::string("\"") + closer + "\" is missing");
      return fail("unexpected \"" + std::string(1, s_[pos_]) + "\"");
    }
    if (c == ')' || c == '}') return fail("a number or a name is missing before \"" + std::string(1, c) + "\"");
    if ((c >= '0' && c <= '9') || c == '.') return number(out);
    if (is_ident_start(c)) {
      const size_t start = pos_;
      while (pos_ < s_.size() && is_ident_char(s_[pos_])) ++pos_;
      const std::string_view name = s_.substr(start, pos_ - start);
      const Var* v = lookup(env_, name);
      if (!v) return fail("unknown name \"" + std::string(name) + "\" (known here: " + env_names(env_) + ")");
      // Text variables have no place in arithmetic; substitute() inserts them itself when they
      // stand alone in braces.
      if (!v->value.is_number()) return fail("\"" + std::string(name) + "\" is text, not a number");
      out = v->value.get<double>();
      return true;
    }
    return fail("unexpected \"" + std::string(1, c) + "\"");
  }
  // Digits with an optional fraction; parsed by hand so the result does not depend on the locale.
  bool number(double& out) {
    // For "2.5" value becomes 2, the point sets fraction, then scale drops to 0.1 and 5 * 0.1 is
    // added. A second point ends the number, so "1.2.3" stops after 1.2 and run() rejects the
    // rest; exponents are not read either.
    double value = 0, scale = 1;
    bool digits = false, fraction = false;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c >= '0' && c <= '9') {
        digits = true;
        if (fraction)
          scale /= 10, value += (c - '0') * scale;
        else
          value = value * 10 + (c - '0');
      } else if (c == '.' && !fraction) {
        fraction = true;
      } else {
        break;
      }
      ++pos_;
    }
    if (!digits) return fail("malformed number");
    out = value;
    return true;
  }

  std::string_view s_;
  const Env& env_;
  std::string& error_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Whole numbers print without a point, so a variable of 2 makes "room2". Others get up to nine
// significant digits, which hides rounding noise: 0.1 + 0.2 prints as 0.3.
std::string format_number(double x) {
  if (std::floor(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

// Whole results become JSON integers, because readers such as parse_repeat() insist on them: a
// count of "=2*3" must arrive as 6, not 6.0. Below 2^53 a double holds whole numbers exactly.
json number_json(double x) {
  if (std::floor(x) == x && std::fabs(x) < 9007199254740992.0) return json(static_cast<long long>(x));
  return json(x);
}

}  // namespace

bool eval_expression(std::string_view text, const Env& env, double& out, std::string& error) {
  return Expr(text, env, error).run(out);
}

// The form of the text decides the type of the result. With i = 2, "=i*10" gives the number 20,
// while "room{i}" gives the text "room2" and "{i}" the text "2".
bool substitute(const std::string& text, const Env& env, json& out, std::string& error) {
  if (!text.empty() && text[0] == '=') {
    if (text.size() >= 2 && text[1] == '=') return out = text.substr(1), true;
    double value;
    if (!eval_expression(std::string_view(text).substr(1), env, value, error)) return false;
    out = number_json(value);
    return true;
  }
  if (text.find_first_of("{}") == std::string::npos) return out = text, true;
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A closing brace outside a group is kept; a doubled one counts as one.
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') ++i;
      result += '}';
      continue;
    }
    if (c != '{') {
      result += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      result += '{';
      ++i;
      continue;
    }
    // The first "}" ends the group, so braces cannot nest here; formulas inside a group have to
    // use parentheses.
    const size_t close = text.find('}', i + 1);
    if (close == std::string::npos)
      return error = "in \"" + text + "\": \"}\" is missing (write {{ for a brace)", false;
    const std::string inner = text.substr(i + 1, close - i - 1);
    size_t a = 0, b = inner.size();
    while (a < b && inner[a] == ' ') ++a;
    while (b > a && inner[b - 1] == ' ') --b;
    const std::string_view name = std::string_view(inner).substr(a, b - a);
    // A lone name of a text variable is inserted as it is. Numbers, formulas and unknown names go
    // to the evaluator, which also words the error for a name it cannot find.
    const Var* v = is_identifier(name) ? lookup(env, name) : nullptr;
    if (v && v->value.is_string()) {
      result += v->value.get_ref<const std::string&>();
    } else {
      double value;
      if (!eval_expression(inner, env, value, error)) return false;
      result += format_number(value);
    }
    i = close;
  }
  out = std::move(result);
  return true;
}

// Appends to `env`, and the caller must cut it back before the next iteration. "from" shifts the
// index but not the value picked: with from = 5, k = 2 gives index 7 and values[2]. The value goes
// in last, so it wins if both have the same name.
void RepeatSpec::bind(size_t k, Env& env) const {
  env.push_back({index_name, json(from + static_cast<long long>(k))});
  if (has_values) env.push_back({value_name, values[k]});
}

bool parse_repeat(const json& rep, RepeatSpec& out, std::string& error, long long max_count) {
  if (!rep.is_object()) return error = std::string("\"repeat\" expects an object, got ") + rep.type_name(), false;
  out = RepeatSpec();
  bool has_count = false;
  for (const auto& [key, v] : rep.items()) {
    if (key == "count") {
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > max_count)
        return error = "repeat count must be a whole number from 0 to " + std::to_string(max_count), false;
      out.count = v.get<long long>();
      has_count = true;
    } else if (key == "from") {
      if (!v.is_number_integer() || std::llabs(v.get<long long>()) > 1000000000LL)
        return error = "repeat \"from\" must be a whole number", false;
      out.from = v.get<long long>();
    } else if (key == "values") {
      if (!v.is_array()) return error = "repeat \"values\" must be a list", false;
      if (static_cast<long long>(v.size()) > max_count)
        return error = "repeat \"values\" holds more than " + std::to_string(max_count) + " values", false;
      for (const auto& x : v) {
        if (!x.is_string() && !x.is_number()) return error = "repeat values must be texts or numbers", false;
        out.values.push_back(x);
      }
      out.has_values = true;
    } else if (key == "as" || key == "value_as") {
      if (!v.is_string() || !is_identifier(v.get_ref<const std::string&>()))
        return error = "repeat \"" + key + "\" must be a name of letters, digits and _", false;
      (key == "as" ? out.index_name : out.value_name) = v.get<std::string>();
    } else {
      return error = "unknown repeat key \"" + key + "\" (valid: count, from, values, as, value_as)", false;
    }
  }
  // The two flags are equal when both keys or neither were given. A flag is used rather than the
  // size of the list, so that an empty "values" is a valid repeat of zero iterations.
  if (has_count == out.has_values) return error = "repeat needs either \"count\" or \"values\"", false;
  if (out.has_values) out.count = static_cast<long long>(out.values.size());
  return true;
}

namespace {

// Appends one list element to `out`: a plain value, or a repeat whose "value" may itself be a
// repeat (all of them become elements of the same list).
bool expand_element(const json& el, const Env& env, json& out, ExpandState& state, int nesting) {
  // Repeats are recognised only as list elements; expand() treats a "repeat" key in any other
  // object as an ordinary key.
  if (!el.is_object() || !el.contains("repeat")) {
    json x;
    if (!expand(el, env, x, state)) return false;
    out.push_back(std::move(x));
    return true;
  }
  // Counts repeats placed directly as the "value" of another; a list inside the value starts again
  // from 0.
  if (nesting > 16) return state.error = "repeats nest too deeply", false;
  json repeat_json;
  // Expanded with the outer variables first, so an inner count may depend on an outer index:
  // "=i+1" for i = 0, 1, 2 yields 1 + 2 + 3 = 6 elements. The body has to wait until its own
  // variables are bound.
  if (!expand(el["repeat"], env, repeat_json, state)) return false;
  RepeatSpec rep;
  if (!parse_repeat(repeat_json, rep, state.error, static_cast<long long>(state.budget))) return false;
  const json* body = nullptr;
  for (const auto& [key, v] : el.items()) {
    if (key == "value")
      body = &v;
    else if (key == "node")
      return state.error = "a repeat in a list of values takes \"value\" (\"node\" is for children)", false;
    else if (key != "repeat")
      return state.error = "unknown key \"" + key + "\" next to \"repeat\" (valid: repeat, value)", false;
  }
  if (!body) return state.error = "a repeat in a list needs \"value\"", false;
  if (static_cast<size_t>(rep.count) > state.budget) return state.error = "repeats produce too many values", false;
  // Charged before the loop and shared by nested repeats. From 1000000, an outer count of 1000
  // leaves 999000; with an inner count of 2000, 499 iterations fit and the next one fails.
  state.budget -= static_cast<size_t>(rep.count);
  Env inner = env;
  const size_t base = inner.size();
  for (long long k = 0; k < rep.count; ++k) {
    // Drops the variables of the previous iteration, which would otherwise pile up in the copy.
    inner.resize(base);
    rep.bind(static_cast<size_t>(k), inner);
    if (!expand_element(*body, inner, out, state, nesting + 1)) return false;
  }
  return true;
}

}  // namespace

bool expand(const json& in, const Env& env, json& out, ExpandState& state) {
  if (in.is_string()) {
    // Outside a repeat, text is copied untouched, so braces and a leading "=" have no special
    // meaning there.
    if (env.empty()) return out = in, true;
    return substitute(in.get_ref<const std::string&>(), env, out, state.error);
  }
  if (in.is_object()) {
    out = json::object();
    // Only values are substituted; keys keep their braces.
    for (const auto& [key, v] : in.items()) {
      json x;
      if (!expand(v, env, x, state)) return false;
      out[key] = std::move(x);
    }
    return true;
  }
  if (!in.is_array()) return out = in, true;
  out = json::array();
  // An element may add several entries or none, so positions in `out` can differ from those in
  // `in`.
  for (const auto& el : in)
    if (!expand_element(el, env, out, state, 0)) return false;
  return true;
}

// Merging {"a": {"y": 3}} over {"a": {"x": 1, "y": 2}} keeps x and sets y to 3. Lists are replaced
// whole, and a null in `over` overwrites the value but does not remove the key.
void deep_merge(json& base, const json& over) {
  if (!base.is_object() || !over.is_object()) {
    base = over;
    return;
  }
  for (const auto& [key, v] : over.items()) {
    auto it = base.find(key);
    if (it == base.end())
      base[key] = v;
    else
      deep_merge(*it, v);
  }
}

}  // namespace lk::loader_detail
