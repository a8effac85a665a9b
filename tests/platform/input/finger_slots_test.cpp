#include <gtest/gtest.h>

#include "platform/input/finger_slots.h"

namespace apo::input {
namespace {

TEST(FingerSlots, SixthFingerGetsNoSlotAndFreedSlotsAreReused) {
    FingerSlots slots;
    const std::int64_t ids[] = {9001, -4, 77, 1LL << 50, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(slots.Acquire(ids[i]), i);
    EXPECT_EQ(slots.Acquire(555), std::nullopt);
    EXPECT_EQ(slots.Used(), 5);
    // The same finger asks again: it keeps its slot.
    EXPECT_EQ(slots.Acquire(77), 2);
    slots.Release(2);
    slots.Release(0);
    EXPECT_EQ(slots.Find(77), std::nullopt);
    // The lowest free slot goes first.
    EXPECT_EQ(slots.Acquire(555), 0);
    EXPECT_EQ(slots.Acquire(556), 2);
    EXPECT_EQ(slots.Acquire(557), std::nullopt);
    slots.Release(-1);  // out of range: ignored
    slots.Release(5);
    EXPECT_EQ(slots.Used(), 5);
}

}  // namespace
}  // namespace apo::input
