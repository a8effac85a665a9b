/*
 * Gives a finger id the lowest free slot by scanning one small array, in which an empty optional
 * marks a free slot.
 */
#include "platform/input/finger_slots.h"

namespace apo::input {

std::optional<int> FingerSlots::Acquire(std::int64_t fingerId) {
    // A repeated press gets its old slot back, so one id cannot hold two.
    if (auto slot = Find(fingerId)) return slot;
    for (int i = 0; i < kSlots; ++i) {
        if (!ids_[i]) {
            ids_[i] = fingerId;
            return i;
        }
    }
    return std::nullopt;
}

std::optional<int> FingerSlots::Find(std::int64_t fingerId) const {
    for (int i = 0; i < kSlots; ++i)
        if (ids_[i] && *ids_[i] == fingerId) return i;
    return std::nullopt;
}

void FingerSlots::Release(int slot) {
    // An out-of-range slot is ignored.
    if (slot >= 0 && slot < kSlots) ids_[slot].reset();
}

void FingerSlots::ReleaseAll() {
    for (auto& id : ids_) id.reset();
}

int FingerSlots::Used() const {
    int used = 0;
    for (const auto& id : ids_) used += id ? 1 : 0;
    return used;
}

}  // namespace apo::input
