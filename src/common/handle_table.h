// Values by handle in slots that are reused: once the table has grown to the handles alive at
// once, keeping one more allocates nothing. References stay valid while others are added.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace kavri {

template <typename Value> class HandleTable {
  public:
    Value* find(uintptr_t handle) { return slotOf(handle); }
    const Value* find(uintptr_t handle) const {
        return const_cast<HandleTable*>(this)->slotOf(handle);
    }
    // The slot of `handle`, made or reused; a reused slot keeps its old value for the caller to
    // overwrite.
    Value& put(uintptr_t handle) {
        if (Value* held = find(handle)) {
            return *held;
        }
        const auto dead =
            std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.live; });
        Slot& slot = dead != slots_.end() ? *dead : slots_.emplace_back();
        slot.handle = handle;
        slot.live = true;
        ++live_;
        return slot.value;
    }
    // False when the handle held nothing.
    bool erase(uintptr_t handle) {
        for (Slot& slot : slots_) {
            if (slot.live && slot.handle == handle) {
                slot.live = false;
                --live_;
                return true;
            }
        }
        return false;
    }
    size_t size() const { return live_; }

  private:
    struct Slot {
        uintptr_t handle = 0;
        bool live = false;
        Value value{};
    };

    // The slot found last, tried first: a paint asks for its own context again and again. Slots
    // stay where they are; a copy of the table starts without one.
    struct LastFound {
        Slot* slot = nullptr;
        LastFound() = default;
        LastFound(const LastFound&) {}
        LastFound& operator=(const LastFound&) {
            slot = nullptr;
            return *this;
        }
    };

    Value* slotOf(uintptr_t handle) {
        Slot* last = last_.slot;
        if (last != nullptr && last->live && last->handle == handle) {
            return &last->value;
        }
        const auto found = std::find_if(slots_.begin(), slots_.end(), [handle](const Slot& slot) {
            return slot.live && slot.handle == handle;
        });
        if (found == slots_.end()) {
            return nullptr;
        }
        last_.slot = &*found;
        return &found->value;
    }

    std::deque<Slot> slots_;
    size_t live_ = 0;
    LastFound last_;
};

} // namespace kavri
