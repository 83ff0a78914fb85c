// Operation bindings in scene data: {"node": path, "behaviour": class, "operation": name}.
#include "host/log.h"
#include "host/scene/loader_detail.h"
#include "host/scene/registry.h"

namespace lk {

// Turns a binding from scene data into an OpBinding, writes it back and calls it at run time.
// Reading first checks the keys and their types, then the class and the operation against the
// registry, and hands the node path to the context last, because the node may not exist yet. The
// binding keeps names beside the node reference, and a call looks up the behaviour and the
// operation again by those names.
bool FieldCodec<OpBinding>::read(const nlohmann::json& v, OpBinding& out, FieldContext& ctx) {
  if (!v.is_object()) {
    ctx.error(std::string("expected {\"node\", \"behaviour\", \"operation\"}, got ") + v.type_name());
    return false;
  }
  // Pointers into `v`, so no text is copied; one still null after the loop marks a missing key.
  const std::string* parts[3] = {nullptr, nullptr, nullptr};
  static const char* const keys[3] = {"node", "behaviour", "operation"};
  bool ok = true;
  for (const auto& [key, value] : v.items()) {
    int k = -1;
    for (int i = 0; i < 3; ++i)
      if (key == keys[i]) k = i;
    if (k < 0) {
      ctx.error("unknown key \"" + key + "\" in an operation binding; valid: node, behaviour, operation");
      ok = false;
    } else if (!value.is_string()) {
      ctx.error(std::string("binding \"") + keys[k] + "\" expects text, got " + value.type_name());
      ok = false;
    } else {
      parts[k] = &value.get_ref<const std::string&>();
    }
  }
  // Runs its check only if nothing was reported before, so a misspelt "nodes" gives one message
  // and not a second about "node".
  for (int i = 0; i < 3; ++i)
    if (ok && !parts[i]) {
      ctx.error(std::string("an operation binding needs \"") + keys[i] + "\"");
      ok = false;
    }
  if (!ok) return false;

  const Registry& reg = Registry::instance();
  const ClassInfo* info = reg.find(*parts[1]);
  if (!info) {
    std::vector<std::string> names;
    for (const ClassInfo* c : reg.all()) names.push_back(c->name);
    ctx.error("unknown behaviour class \"" + *parts[1] + "\"" + loader_detail::suggestion(*parts[1], names) +
              "; registered: " + loader_detail::name_list(names));
    return false;
  }
  const OpInfo* op = info->op(*parts[2]);
  if (!op) {
    std::vector<std::string> names;
    for (const auto& o : info->ops) names.push_back(o.name);
    ctx.error("unknown operation \"" + *parts[2] + "\" of " + info->name + loader_detail::suggestion(*parts[2], names) +
              "; valid: " + loader_detail::name_list(names));
    return false;
  }
  if (!op->call) {
    ctx.error("operation \"" + *parts[2] + "\" of " + info->name +
              " takes arguments; a binding can only call "
              "operations without arguments");
    return false;
  }
  out.node = NodeRef();
  out.node_path = *parts[0];
  out.behaviour = info->name;
  out.operation = op->name;
  // The callback writes through this address, possibly after read has returned, so `out` must not
  // move until node references are resolved.
  OpBinding* target = &out;
  ctx.resolve_node(out.node_path, [target](SceneNode* n) { target->node = NodeRef(n); });
  ctx.check_binding(out.node_path, out.behaviour, out.operation);
  return true;
}

// An invalid binding becomes null. A live node is asked for its path; the stored path serves when
// the reference is empty.
nlohmann::json FieldCodec<OpBinding>::write(const OpBinding& b) {
  if (!b.valid()) return nlohmann::json();
  const SceneNode* n = b.node.get();
  return {{"node", n ? "/" + n->path() : b.node_path}, {"behaviour", b.behaviour}, {"operation", b.operation}};
}

// Returns false with a warning when a step fails: the node may have gone, or lost the behaviour,
// since the binding was read.
bool OpBinding::call() const {
  const std::string what = behaviour + "." + operation + " on \"" + node_path + "\"";
  SceneNode* n = node.get();
  if (!n) {
    log_warning("binding " + what + ": the node is gone");
    return false;
  }
  Behaviour* b = n->get_behaviour(behaviour);
  if (!b) {
    log_warning("binding " + what + ": the node has no such behaviour now");
    return false;
  }
  if (!Registry::instance().call(*b, operation)) {
    log_warning("binding " + what + ": no such operation");
    return false;
  }
  return true;
}

}  // namespace lk
