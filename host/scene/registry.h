// Behaviour class registry: per class, the fields scene data may set (name, type, default), the
// operations reachable by name (delayed calls, scene bindings) and the reset of class-wide state.
//
// Each class lists them in one static bind():
//   static void bind(lk::Binder<Global>& b) {
//     b.field("testing", &Global::testing);
//     b.op("mouse_enab_fun", &Global::mouse_enab_fun);
//     b.reset([] { Global::mouse_enabled = true; });
//   }
// and is registered once in an explicit list: lk::register_class<Global>("Global").
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/fields.h"

namespace lk {

struct FieldInfo {
  std::string name;
  std::string type;  // type name for docs and messages ("int", "node", "list of text", ...)
  // Reads a scene value into the behaviour; returns false after reporting through ctx.
  std::function<bool(Behaviour&, const nlohmann::json&, FieldContext&)> read;
  std::function<nlohmann::json(const Behaviour&)> write;
  // Re-points node references into a copied subtree (template copies); null for plain values.
  std::function<void(Behaviour&, const NodeRemap&)> remap;
};

// A class-wide (static) value tools may read by name, e.g. the input gate Global::mouse_enabled.
struct StateInfo {
  std::string name;
  std::function<nlohmann::json()> write;
};

struct OpInfo {
  std::string name;
  std::function<void(Behaviour&)> call;  // null for operations that take arguments
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Behaviour>()> create;
  std::function<std::unique_ptr<Behaviour>(const Behaviour&)> clone;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<StateInfo> states;
  std::vector<std::function<void()>> resets;
  // False when the class keeps Behaviour's empty on_frame: the frame's update pass skips it.
  bool runs_frames = true;

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
  const StateInfo* state(std::string_view n) const;
  std::string field_names() const;  // "a, b, c" for error messages
  std::string op_names() const;
  void set_class_info(Behaviour& b) const { b.class_info_ = this; }
};

class Registry {
 public:
  static Registry& instance();
  ClassInfo& add(std::string name, std::type_index type);
  // Makes `info`'s name resolve to it again (tests register stand-ins under a game class's name;
  // the most recent registration call decides which class a scene's name means).
  void claim_name(const ClassInfo& info);
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index type) const;
  std::vector<const ClassInfo*> all() const;
  std::string class_names() const;
  // Restores every registered class's class-wide state (tests call it between cases).
  void reset_class_state() const;
  // Calls a no-argument operation by name; false when the class has no such operation.
  bool call(Behaviour& b, std::string_view op) const;

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::string, ClassInfo*> by_name_;
  std::unordered_map<std::type_index, ClassInfo*> by_type_;
};

// Name lookup for member functions of class C with signature void(A...).
template <class C, class... A>
struct OpNames {
  using Fn = void (C::*)(A...);
  static inline std::vector<std::pair<Fn, std::string>> list;
  static const std::string* find(Fn fn) {
    for (auto& [f, n] : list)
      if (f == fn) return &n;
    return nullptr;
  }
};

template <class C>
class Binder {
 public:
  explicit Binder(ClassInfo& info) : info_(info) {}

  template <class T>
  Binder& field(std::string name, T C::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = FieldCodec<T>::type_name();
    f.read = [member](Behaviour& b, const nlohmann::json& v, FieldContext& ctx) {
      return FieldCodec<T>::read(v, static_cast<C&>(b).*member, ctx);
    };
    f.write = [member](const Behaviour& b) { return FieldCodec<T>::write(static_cast<const C&>(b).*member); };
    if constexpr (FieldCodec<T>::has_refs) {
      f.remap = [member](Behaviour& b, const NodeRemap& m) { FieldCodec<T>::remap(static_cast<C&>(b).*member, m); };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class... A>
  Binder& op(std::string name, void (C::*fn)(A...)) {
    OpNames<C, A...>::list.emplace_back(fn, name);
    OpInfo o;
    o.name = std::move(name);
    if constexpr (sizeof...(A) == 0) o.call = [fn](Behaviour& b) { (static_cast<C&>(b).*fn)(); };
    info_.ops.push_back(std::move(o));
    return *this;
  }

  // A class-wide value readable by name (walkthrough checks); scene data cannot set it.
  template <class T>
  Binder& state(std::string name, T* value) {
    info_.states.push_back({std::move(name), [value] { return FieldCodec<T>::write(*value); }});
    return *this;
  }

  Binder& reset(std::function<void()> fn) {
    info_.resets.push_back(std::move(fn));
    return *this;
  }

 private:
  ClassInfo& info_;
};

// Registers C under `name` (C::bind(Binder<C>&) lists its fields and operations). Idempotent;
// registering a class again makes its name resolve to it (see Registry::claim_name).
template <class C>
const ClassInfo& register_class(std::string name) {
  Registry& r = Registry::instance();
  if (const ClassInfo* existing = r.find(std::type_index(typeid(C)))) {
    r.claim_name(*existing);
    return *existing;
  }
  ClassInfo& info = r.add(std::move(name), typeid(C));
  info.create = [] { return std::unique_ptr<Behaviour>(new C()); };
  info.clone = [](const Behaviour& b) { return std::unique_ptr<Behaviour>(new C(static_cast<const C&>(b))); };
  // &C::on_frame has Behaviour's member type unless C or a base between overrides it.
  info.runs_frames = !std::is_same_v<decltype(&C::on_frame), void (Behaviour::*)()>;
  Binder<C> binder(info);
  if constexpr (requires(Binder<C> & bb) { C::bind(bb); }) C::bind(binder);
  return info;
}

// Name of a registered operation, for logs and delayed-call bookkeeping ("" when unregistered).
template <class C, class... A>
std::string_view op_name(void (C::*fn)(A...)) {
  const std::string* n = OpNames<C, A...>::find(fn);
  return n ? std::string_view(*n) : std::string_view();
}

}  // namespace lk
