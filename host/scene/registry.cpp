/*
 * Keeps the table of behaviour classes and answers lookups by name or type. classes_ owns each
 * ClassInfo and keeps registration order, while by_name_ and by_type_ hold raw pointers into it.
 * Registration fills an entry through add and then the add_ methods; lookups afterwards scan the
 * entry's short lists in order and give null for an unknown name.
 */
#include "host/scene/registry.h"

#include "host/log.h"

namespace lk {

// The pointer goes into the vector, so a later add_field may invalidate it.
const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* ClassInfo::op(std::string_view n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

const StateInfo* ClassInfo::state(std::string_view n) const {
  for (const auto& o : states)
    if (o.name == n) return &o;
  return nullptr;
}

void ClassInfo::add_field(std::string_view field_name, std::string (*type_name)(), FieldPlace at,
                          bool (*read)(void*, const nlohmann::json&, FieldContext&),
                          nlohmann::json (*write)(const void*), void (*remap)(void*, const NodeRemap&)) {
  FieldInfo f;
  f.name = std::string(field_name);
  f.type = type_name();
  f.read = {at, read};
  f.write = {at, write};
  // Without a remap the entry tests false, and Scene::remap_copied_references skips the field.
  if (remap) f.remap = {at, remap};
  fields.push_back(std::move(f));
}

void ClassInfo::add_op(std::string_view op_name, OpInfo::Call call) {
  OpInfo o;
  o.name = std::string(op_name);
  o.call = call;
  ops.push_back(std::move(o));
}

// Keeps the address, not the value: each read sees the current state, so the pointee must outlive
// the entry.
void ClassInfo::add_state(std::string_view state_name, const void* value, nlohmann::json (*write)(const void*)) {
  StateInfo st;
  st.name = std::string(state_name);
  st.write = {value, write};
  states.push_back(std::move(st));
}

template <class V>
static std::string join_names(const V& v) {
  std::string out;
  for (const auto& x : v) {
    if (!out.empty()) out += ", ";
    out += x.name;
  }
  return out.empty() ? "(none)" : out;
}

std::string ClassInfo::field_names() const { return join_names(fields); }
std::string ClassInfo::op_names() const { return join_names(ops); }

Registry& Registry::instance() {
  static Registry r;
  return r;
}

ClassInfo& Registry::add(std::string name, TypeTag type) {
  auto info = std::make_unique<ClassInfo>();
  info->name = std::move(name);
  info->type = type;
  ClassInfo* raw = info.get();
  classes_.push_back(std::move(info));
  // Assignment lets the newest class take a shared name, while emplace keeps the first entry of a
  // type. With A then B added as "Door", find gives B, but find_type still finds A.
  by_name_[raw->name] = raw;
  by_type_.emplace(type, raw);
  return *raw;
}

void Registry::claim_name(const ClassInfo& info) {
  auto it = by_type_.find(info.type);
  // An unregistered type leaves the name as it was.
  if (it != by_type_.end()) by_name_[info.name] = it->second;
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::find_type(TypeTag type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() const {
  std::vector<const ClassInfo*> out;
  for (const auto& c : classes_) out.push_back(c.get());
  return out;
}

// In registration order; a name shared by two classes appears twice.
std::string Registry::class_names() const {
  std::string out;
  for (const auto& c : classes_) {
    if (!out.empty()) out += ", ";
    out += c->name;
  }
  return out;
}

void Registry::reset_class_state() const {
  for (const auto& c : classes_)
    for (const auto& r : c->resets) r();
}

bool Registry::call(Behaviour& b, std::string_view op) const {
  const ClassInfo* info = b.class_info();
  const OpInfo* o = info ? info->op(op) : nullptr;
  // An operation that takes arguments is listed with a null call, so it fails here like an unknown
  // name.
  if (!o || !o->call) return false;
  o->call(b);
  return true;
}

}  // namespace lk
