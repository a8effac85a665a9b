#pragma once
// Maps the platform's finger ids (arbitrary 64-bit numbers) to the five slots the game tracks.
// A sixth finger gets no slot; a slot is free again once its finger is released.

#include <array>
#include <cstdint>
#include <optional>

namespace apo::input {

class FingerSlots {
  public:
    static constexpr int kSlots = 5;

    // The slot of an id already down, else the lowest free slot, else none.
    std::optional<int> Acquire(std::int64_t fingerId);
    std::optional<int> Find(std::int64_t fingerId) const;
    void Release(int slot);
    void ReleaseAll();
    int Used() const;

  private:
    std::array<std::optional<std::int64_t>, kSlots> ids_{};
};

}  // namespace apo::input
