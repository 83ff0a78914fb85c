// Generational handles: a slot index plus a generation. A handle to a destroyed object resolves to
// null, so delayed calls, tweens and scene references never reach freed memory.
#pragma once

#include <cstdint>
#include <vector>

namespace lk {

struct Handle {
  uint32_t index = 0;  // 0 is the null slot
  uint32_t gen = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const Handle&) const = default;
};

// Slot table of T*. Not thread-safe: everything that touches scene objects runs on the main thread.
template <class T>
class SlotTable {
 public:
  SlotTable() { slots_.push_back({nullptr, 0}); }
  Handle add(T* p) {
    uint32_t i;
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
    } else {
      i = uint32_t(slots_.size());
      slots_.push_back({nullptr, 0});
    }
    slots_[i].ptr = p;
    return {i, slots_[i].gen};
  }
  void remove(Handle h) {
    if (h.index == 0 || h.index >= slots_.size() || slots_[h.index].gen != h.gen) return;
    slots_[h.index].ptr = nullptr;
    ++slots_[h.index].gen;
    free_.push_back(h.index);
  }
  T* get(Handle h) const {
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.gen == h.gen ? s.ptr : nullptr;
  }
  size_t live() const { return slots_.size() - 1 - free_.size(); }

 private:
  struct Slot {
    T* ptr;
    uint32_t gen;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace lk
