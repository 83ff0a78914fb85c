// Codecs between scene-file JSON values and behaviour field types. Every read checks the JSON
// type first (no exceptions: the web build runs with them off) and reports a clear message.
#pragma once

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"

namespace lk {

// What a field read needs from the loader: error reporting and deferred node resolution
// (references are resolved after the whole tree exists).
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Codecs report here and then return false; setters that run after the read can only report.
  virtual void error(const std::string& message) = 0;
  // Resolves `path` (from the root, or relative with "./" or "../") once the tree is complete.
  virtual void resolve_node(const std::string& path, std::function<void(SceneNode*)> set) = 0;
  // Checks an operation binding once the tree is complete.
  virtual void check_binding(const std::string& node_path, const std::string& behaviour, const std::string& op) = 0;
};

using NodeRemap = std::function<SceneNode*(SceneNode*)>;

// A control bound in the scene to a named operation: {node, behaviour, operation}.
struct OpBinding {
  NodeRef node;
  std::string behaviour;
  std::string operation;
  std::string node_path;  // as written, for messages
  // Tells whether an operation was named, not whether the node still exists; call() finds that
  // out.
  bool valid() const { return !operation.empty(); }
  // Calls the operation; false (and a log line) when the node or behaviour is gone.
  bool call() const;
};

// Declared without a body, so a field type with no specialisation fails to compile. A
// specialisation supplies has_refs, type_name, read and write, plus remap when has_refs is true.
template <class T, class = void>
struct FieldCodec;

namespace detail {
inline const char* json_kind(const nlohmann::json& v) { return v.type_name(); }
// Accepts from 2 up to n numbers and leaves the remaining slots as the caller preset them. A
// failure can leave `out` partly filled, so callers pass a local array and copy it only on
// success.
template <class F>
inline bool read_floats(const nlohmann::json& v, float* out, size_t n, FieldContext& ctx, const char* what) {
  if (!v.is_array() || v.size() < 2 || v.size() > n) {
    ctx.error(std::string("expected ") + what + ", got " + json_kind(v));
    return false;
  }
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) {
      ctx.error(std::string("expected numbers in ") + what);
      return false;
    }
    out[i] = v[i].get<float>();
  }
  return true;
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "bool"; }
  // No coercion: 1 and "true" are both refused.
  static bool read(const nlohmann::json& v, bool& out, FieldContext& ctx) {
    if (!v.is_boolean()) return ctx.error(std::string("expected bool, got ") + v.type_name()), false;
    out = v.get<bool>();
    return true;
  }
  static nlohmann::json write(const bool& v) { return v; }
};

template <>
struct FieldCodec<int> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "int"; }
  static bool read(const nlohmann::json& v, int& out, FieldContext& ctx) {
    // Must come before the signed read: 18446744073709551615 converted to long long would become
    // -1 and pass the range check below.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > 2147483647ULL)
      return ctx.error("integer out of range"), false;
    if (v.is_number_integer()) {
      const long long x = v.get<long long>();
      // The range is symmetric, so -2147483648 is refused as well.
      if (x < -2147483647LL || x > 2147483647LL) return ctx.error("integer out of range"), false;
      out = int(x);
      return true;
    }
    if (v.is_number_float()) {
      const double d = v.get<double>();
      // Whole numbers written as floats are accepted: 3.0 and 1e3 pass, 3.5 falls through to the
      // error. The range is tested before the cast because converting an out-of-range double to
      // int is undefined.
      if (std::floor(d) == d && std::fabs(d) < 2147483647.0) return out = int(d), true;
    }
    ctx.error(std::string("expected int, got ") + v.type_name());
    return false;
  }
  static nlohmann::json write(const int& v) { return v; }
};

template <>
struct FieldCodec<float> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "float"; }
  static bool read(const nlohmann::json& v, float& out, FieldContext& ctx) {
    if (!v.is_number()) return ctx.error(std::string("expected number, got ") + v.type_name()), false;
    const double d = v.get<double>();
    // The limit lies just under the largest float (about 3.4e38), so the narrowing below cannot
    // overflow to infinity.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return ctx.error("number out of range"), false;
    out = float(d);
    return true;
  }
  static nlohmann::json write(const float& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "text"; }
  static bool read(const nlohmann::json& v, std::string& out, FieldContext& ctx) {
    if (!v.is_string()) return ctx.error(std::string("expected text, got ") + v.type_name()), false;
    out = v.get<std::string>();
    return true;
  }
  static nlohmann::json write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "vector2"; }
  static bool read(const nlohmann::json& v, Vec2& out, FieldContext& ctx) {
    float f[2] = {0, 0};
    if (!detail::read_floats<float>(v, f, 2, ctx, "[x, y]")) return false;
    out = {f[0], f[1]};
    return true;
  }
  static nlohmann::json write(const Vec2& v) { return nlohmann::json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "vector3"; }
  static bool read(const nlohmann::json& v, Vec3& out, FieldContext& ctx) {
    float f[3] = {0, 0, 0};
    // [4, 5] is valid and keeps the preset z, giving (4, 5, 0); write always emits three numbers.
    if (!detail::read_floats<float>(v, f, 3, ctx, "[x, y] or [x, y, z]")) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
  static nlohmann::json write(const Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }
};

// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0 … 1.
bool parse_color(const nlohmann::json& v, Color& out, std::string& error);

template <>
struct FieldCodec<Color> {
  static constexpr bool has_refs = false;
  static const char* type_name() { return "colour"; }
  static bool read(const nlohmann::json& v, Color& out, FieldContext& ctx) {
    std::string err;
    if (!parse_color(v, out, err)) return ctx.error(err), false;
    return true;
  }
  // Written as fractions even if the file used hex. Components must lie in 0 to 1 for read to
  // accept them again.
  static nlohmann::json write(const Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }
};

template <>
struct FieldCodec<NodeRef> {
  static constexpr bool has_refs = true;
  static const char* type_name() { return "node"; }
  static bool read(const nlohmann::json& v, NodeRef& out, FieldContext& ctx) {
    // An explicit null clears the reference at once, with nothing deferred.
    if (v.is_null()) return out = NodeRef(), true;
    if (!v.is_string()) return ctx.error(std::string("expected node path, got ") + v.type_name()), false;
    NodeRef* target = &out;
    // The setter keeps the address of the field, so the object holding it must neither move nor be
    // destroyed before references are resolved. Returning true means only that the value was a
    // path, not that the node exists.
    ctx.resolve_node(v.get<std::string>(), [target](SceneNode* n) { *target = NodeRef(n); });
    return true;
  }
  static nlohmann::json write(const NodeRef& r) { return r ? nlohmann::json(r->path()) : nlohmann::json(); }
  // Used to point a reference at another node through the map. An empty reference is left alone;
  // otherwise the map's answer is stored, even if it is null.
  static void remap(NodeRef& r, const NodeRemap& m) {
    if (SceneNode* n = r.get()) r = NodeRef(m(n));
  }
};

template <class T>
struct FieldCodec<BehaviourRef<T>> {
  static constexpr bool has_refs = true;
  static const char* type_name() { return "behaviour"; }
  static bool read(const nlohmann::json& v, BehaviourRef<T>& out, FieldContext& ctx) {
    if (v.is_null()) return out = BehaviourRef<T>(), true;
    if (!v.is_string()) return ctx.error(std::string("expected node path, got ") + v.type_name()), false;
    BehaviourRef<T>* target = &out;
    const std::string path = v.get<std::string>();
    FieldContext* c = &ctx;
    // Runs after read has returned, so the path is captured by value for the message, while the
    // field and the context are captured by address and must still be alive.
    ctx.resolve_node(path, [target, c, path](SceneNode* n) {
      // get<T> matches the exact class, so a behaviour of a class derived from T does not satisfy
      // the reference. A null node is stored as an empty reference without a message here.
      T* b = n ? n->get<T>() : nullptr;
      if (n && !b) c->error("node \"" + path + "\" has no behaviour of the required class");
      *target = BehaviourRef<T>(b);
    });
    return true;
  }
  // Only the node's path is written; read finds the behaviour again from T.
  static nlohmann::json write(const BehaviourRef<T>& r) {
    return r ? nlohmann::json(r->node().path()) : nlohmann::json();
  }
  // Looks up T on the mapped node, so the reference becomes empty if that node has none. Unlike
  // the NodeRef version, a null from the map keeps the old target.
  static void remap(BehaviourRef<T>& r, const NodeRemap& m) {
    if (T* b = r.get())
      if (SceneNode* n = m(b->node_ptr())) r = BehaviourRef<T>(n->template get<T>());
  }
};

template <>
struct FieldCodec<OpBinding> {
  static constexpr bool has_refs = true;
  static const char* type_name() { return "operation binding"; }
  static bool read(const nlohmann::json& v, OpBinding& out, FieldContext& ctx);
  static nlohmann::json write(const OpBinding& b);
  // Only the node changes; the behaviour and operation are names and stay the same, as does
  // node_path.
  static void remap(OpBinding& b, const NodeRemap& m) {
    if (SceneNode* n = b.node.get()) b.node = NodeRef(m(n));
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  // Taken from the element type, so a list of references, or a list of such lists, is remapped
  // too.
  static constexpr bool has_refs = FieldCodec<T>::has_refs;
  // Returns a std::string because the name is composed, for example "list of list of int".
  static std::string type_name() { return std::string("list of ") + FieldCodec<T>::type_name(); }
  static bool read(const nlohmann::json& v, std::vector<T>& out, FieldContext& ctx) {
    if (!v.is_array()) return ctx.error(std::string("expected a list, got ") + v.type_name()), false;
    // Reserve up front: deferred reference setters keep pointers into the vector.
    out.clear();
    // Sized once before any element is read. The list must also keep its size until references are
    // resolved, or the setters would write to freed elements.
    out.resize(v.size());
    // Stops at the first bad element: the list keeps its full length, with the later elements
    // still at their defaults.
    for (size_t i = 0; i < v.size(); ++i)
      if (!FieldCodec<T>::read(v[i], out[i], ctx)) return false;
    return true;
  }
  static nlohmann::json write(const std::vector<T>& v) {
    // Starts as an array so that an empty list is written as [] and not as null, which read would
    // refuse.
    nlohmann::json a = nlohmann::json::array();
    for (const auto& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static void remap(std::vector<T>& v, const NodeRemap& m) {
    // Must be `if constexpr`: codecs with has_refs false have no remap, so a plain `if` would not
    // compile for them.
    if constexpr (FieldCodec<T>::has_refs)
      for (auto& x : v) FieldCodec<T>::remap(x, m);
  }
};

}  // namespace lk
