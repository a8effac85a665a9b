// What game code sees of touches and keys frame by frame.

#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace apo::input {
namespace {

using Phase = Touch::Phase;

// The platform's id 42 reaches game code as fingerId 0, a small number handed out by Input rather
// than the id carried by the event.
TEST(Input, TouchGoesThroughBeganMovedStationaryEnded) {
    Input in;
    in.FingerDown(42, {10, 20});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.Touches()[0].phase, Phase::Began);
    EXPECT_EQ(in.Touches()[0].fingerId, 0);

    // The delta is measured from the position shown in the previous frame, (10, 20), to the last
    // move, (16, 30). That gives (6, 10), not the (1, 12) between the two moves.
    in.FingerMove(42, {15, 18});
    in.FingerMove(42, {16, 30});
    in.BeginFrame();
    EXPECT_EQ(in.Touches()[0].phase, Phase::Moved);
    EXPECT_EQ(in.Touches()[0].position, (Vec2{16, 30}));
    EXPECT_EQ(in.Touches()[0].deltaPosition, (Vec2{6, 10}));  // both moves of the frame

    // A frame without events still reports the held finger, and the delta of the frame before must
    // not linger.
    in.BeginFrame();
    EXPECT_EQ(in.Touches()[0].phase, Phase::Stationary);
    EXPECT_EQ(in.Touches()[0].deltaPosition, (Vec2{0, 0}));

    // The release is shown for one frame as Ended; only the BeginFrame after that removes the
    // touch.
    in.FingerUp(42, {16, 30});
    in.BeginFrame();
    EXPECT_EQ(in.Touches()[0].phase, Phase::Ended);
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

TEST(Input, TapBetweenTwoFramesIsSeenAsPressThenRelease) {
    Input in;
    // Press and release both arrive before the first BeginFrame. The release has to wait one
    // frame, or game code that looks for Began would miss the whole tap.
    in.FingerDown(1, {5, 5});
    in.FingerUp(1, {5, 5});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.Touches()[0].phase, Phase::Began);
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.Touches()[0].phase, Phase::Ended);
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

TEST(Input, SixFingersFiveSlotsAndAnEndedSlotIsReusedNextFrame) {
    Input in;
    // Fingers 100 to 104 take slots 0 to 4, and 105 finds none left.
    for (int f = 0; f < 6; ++f) in.FingerDown(100 + f, {float(f), 0});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 5);
    for (int slot = 0; slot < 5; ++slot) ASSERT_NE(in.TouchInSlot(slot), nullptr);
    // The untracked sixth finger's moves and release change nothing.
    in.FingerMove(105, {50, 50});
    in.FingerUp(105, {50, 50});
    in.FingerUp(102, {2, 0});
    in.FingerDown(200, {9, 9});  // slot 2 is still showing its release this frame
    in.BeginFrame();
    EXPECT_EQ(in.TouchInSlot(2)->phase, Phase::Ended);
    EXPECT_EQ(in.TouchCount(), 5);
    // Finger 200 was pressed while slot 2 was busy, so its press is held back one frame and then
    // appears as Began at (9, 9), with nothing lost.
    in.BeginFrame();
    ASSERT_NE(in.TouchInSlot(2), nullptr);
    EXPECT_EQ(in.TouchInSlot(2)->phase, Phase::Began);
    EXPECT_EQ(in.TouchInSlot(2)->position, (Vec2{9, 9}));
}

TEST(Input, KeysAreDownHeldAndUpInTheRightFrames) {
    Input in;
    in.KeyDown("space");
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown("space"));
    EXPECT_TRUE(in.GetKey("space"));
    // GetKeyDown marks only the frame of the press, while GetKey stays true for as long as the key
    // is held.
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown("space"));
    EXPECT_TRUE(in.GetKey("space"));
    in.KeyUp("space");
    in.KeyUp("a");  // never pressed: no release
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyUp("space"));
    EXPECT_FALSE(in.GetKey("space"));
    EXPECT_FALSE(in.GetKeyUp("a"));
}

TEST(Input, WheelSumsWithinAFrameAndResets) {
    Input in;
    // The sum is 1 + 0.5 = 1.5. Had the NaN been added, the whole sum would have become NaN.
    in.Wheel(1);
    in.Wheel(0.5f);
    in.Wheel(NAN);  // dropped
    in.BeginFrame();
    EXPECT_FLOAT_EQ(in.WheelDelta(), 1.5f);
    in.BeginFrame();
    EXPECT_EQ(in.WheelDelta(), 0);
}

TEST(Input, LosingFocusCancelsFingersAndReleasesKeys) {
    Input in;
    in.FingerDown(1, {1, 1});
    in.KeyDown("left");
    in.BeginFrame();
    // The cancel shows up at the next BeginFrame like other events. A held key gets a proper
    // release, so code waiting for GetKeyUp is not left hanging.
    in.CancelAll();
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.Touches()[0].phase, Phase::Canceled);
    EXPECT_TRUE(in.GetKeyUp("left"));
    EXPECT_FALSE(in.GetKey("left"));
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0);
}

}  // namespace
}  // namespace apo::input
