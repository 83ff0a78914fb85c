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
#include <unordered_map>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/fields.h"

namespace lk {

// The bytes of a member pointer (data or function) of a behaviour class. The registry applies
// them through one small function per class and member type, so that a field costs a table row
// rather than a set of std::function objects of its own (they were most of the web download).
struct MemberBytes {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};
  template <class M>
  static MemberBytes of(M m) {
    static_assert(sizeof(M) <= sizeof(bytes) && std::is_trivially_copyable_v<M>);
    MemberBytes r;
    std::memcpy(r.bytes, &m, sizeof m);
    return r;
  }
  template <class M>
  M as() const {
    M m;
    std::memcpy(&m, bytes, sizeof m);
    return m;
  }
};

// Where a field is in a behaviour of its class.
struct FieldPlace {
  void* (*locate)(const MemberBytes&, Behaviour&) = nullptr;
  MemberBytes member;
  void* in(Behaviour& b) const { return locate(member, b); }
  const void* in(const Behaviour& b) const { return locate(member, const_cast<Behaviour&>(b)); }
};

struct FieldInfo {
  std::string name;
  std::string type;  // type name for docs and messages ("int", "node", "list of text", ...)
  // Reads a scene value into the behaviour; returns false after reporting through ctx.
  struct Read {
    FieldPlace at;
    bool (*fn)(void*, const nlohmann::json&, FieldContext&) = nullptr;
    bool operator()(Behaviour& b, const nlohmann::json& v, FieldContext& ctx) const { return fn(at.in(b), v, ctx); }
    explicit operator bool() const { return fn != nullptr; }
  } read;
  struct Write {
    FieldPlace at;
    nlohmann::json (*fn)(const void*) = nullptr;
    nlohmann::json operator()(const Behaviour& b) const { return fn(at.in(b)); }
    explicit operator bool() const { return fn != nullptr; }
  } write;
  // Re-points node references into a copied subtree (template copies); null for plain values.
  struct Remap {
    FieldPlace at;
    void (*fn)(void*, const NodeRemap&) = nullptr;
    void operator()(Behaviour& b, const NodeRemap& m) const { fn(at.in(b), m); }
    explicit operator bool() const { return fn != nullptr; }
  } remap;
};

// A class-wide (static) value tools may read by name, e.g. the input gate Global::mouse_enabled.
struct StateInfo {
  std::string name;
  struct Write {
    const void* value = nullptr;
    nlohmann::json (*fn)(const void*) = nullptr;
    nlohmann::json operator()() const { return fn(value); }
    explicit operator bool() const { return fn != nullptr; }
  } write;
};

struct OpInfo {
  std::string name;
  // Null for operations that take arguments.
  struct Call {
    void (*fn)(const MemberBytes&, Behaviour&) = nullptr;
    MemberBytes member;
    void operator()(Behaviour& b) const { fn(member, b); }
    explicit operator bool() const { return fn != nullptr; }
  } call;
};

struct ClassInfo {
  std::string name;
  TypeTag type = nullptr;
  std::unique_ptr<Behaviour> (*create)() = nullptr;
  std::unique_ptr<Behaviour> (*clone)(const Behaviour&) = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<StateInfo> states;
  std::vector<void (*)()> resets;
  // False when the class keeps Behaviour's empty on_frame: the frame's update pass skips it.
  bool runs_frames = true;

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
  const StateInfo* state(std::string_view n) const;
  std::string field_names() const;  // "a, b, c" for error messages
  std::string op_names() const;
  void set_class_info(Behaviour& b) const {
    b.class_info_ = this;
    b.type_tag_ = type;
  }
  // Used by Binder (out of line, so that a class's bind() stays a short list of calls).
  void add_field(std::string_view field_name, std::string (*type_name)(), FieldPlace at,
                 bool (*read)(void*, const nlohmann::json&, FieldContext&), nlohmann::json (*write)(const void*),
                 void (*remap)(void*, const NodeRemap&));
  void add_op(std::string_view op_name, OpInfo::Call call);
  void add_state(std::string_view state_name, const void* value, nlohmann::json (*write)(const void*));
};

namespace registry_detail {
template <class C, class T>
void* locate(const MemberBytes& m, Behaviour& b) {
  return &(static_cast<C&>(b).*(m.as<T C::*>()));
}
template <class T>
std::string type_name() {
  return FieldCodec<T>::type_name();
}
template <class T>
bool read(void* at, const nlohmann::json& v, FieldContext& ctx) {
  return FieldCodec<T>::read(v, *static_cast<T*>(at), ctx);
}
template <class T>
nlohmann::json write(const void* at) {
  return FieldCodec<T>::write(*static_cast<const T*>(at));
}
template <class T>
void remap(void* at, const NodeRemap& m) {
  FieldCodec<T>::remap(*static_cast<T*>(at), m);
}
template <class C>
void call(const MemberBytes& m, Behaviour& b) {
  (static_cast<C&>(b).*(m.as<void (C::*)()>()))();
}
}  // namespace registry_detail

class Registry {
 public:
  static Registry& instance();
  ClassInfo& add(std::string name, TypeTag type);
  // Makes `info`'s name resolve to it again (tests register stand-ins under a game class's name;
  // the most recent registration call decides which class a scene's name means).
  void claim_name(const ClassInfo& info);
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find_type(TypeTag type) const;
  std::vector<const ClassInfo*> all() const;
  std::string class_names() const;
  // Restores every registered class's class-wide state (tests call it between cases).
  void reset_class_state() const;
  // Calls a no-argument operation by name; false when the class has no such operation.
  bool call(Behaviour& b, std::string_view op) const;

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::string, ClassInfo*> by_name_;
  std::unordered_map<TypeTag, ClassInfo*> by_type_;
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
  Binder& field(std::string_view name, T C::*member) {
    void (*remap)(void*, const NodeRemap&) = nullptr;
    if constexpr (FieldCodec<T>::has_refs) remap = &registry_detail::remap<T>;
    info_.add_field(name, &registry_detail::type_name<T>,
                    FieldPlace{&registry_detail::locate<C, T>, MemberBytes::of(member)}, &registry_detail::read<T>,
                    &registry_detail::write<T>, remap);
    return *this;
  }

  template <class... A>
  Binder& op(std::string_view name, void (C::*fn)(A...)) {
    OpNames<C, A...>::list.emplace_back(fn, std::string(name));
    OpInfo::Call call;
    if constexpr (sizeof...(A) == 0) call = {&registry_detail::call<C>, MemberBytes::of(fn)};
    info_.add_op(name, call);
    return *this;
  }

  // A class-wide value readable by name (walkthrough checks); scene data cannot set it.
  template <class T>
  Binder& state(std::string_view name, T* value) {
    info_.add_state(name, value, &registry_detail::write<T>);
    return *this;
  }

  Binder& reset(void (*fn)()) {
    info_.resets.push_back(fn);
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
  if (const ClassInfo* existing = r.find_type(type_tag<C>())) {
    r.claim_name(*existing);
    return *existing;
  }
  ClassInfo& info = r.add(std::move(name), type_tag<C>());
  info.create = []() -> std::unique_ptr<Behaviour> { return std::unique_ptr<Behaviour>(new C()); };
  info.clone = [](const Behaviour& b) -> std::unique_ptr<Behaviour> {
    return std::unique_ptr<Behaviour>(new C(static_cast<const C&>(b)));
  };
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
