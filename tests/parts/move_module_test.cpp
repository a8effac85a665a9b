// The part animator and the event helpers.

#include <gtest/gtest.h>

#include "parts/game_event.h"
#include "parts/move_module.h"
#include "parts/part.h"

namespace apo::parts {
namespace {

// Drives the animator frame by frame and checks its time, its target and what it writes to nodes
// and to the part; the last test covers an event and its listeners. RunFrames plays the frame loop
// and steps a module only while it is enabled, so one that has arrived rests. FakeNode keeps what
// the animation wrote and counts the SetActive calls, which tells a needed write from a repeated
// one.
struct FakeNode : AnimationTarget {
    bool active = true;
    float rotation = 0;
    int activeChanges = 0;
    bool Active() const override { return active; }
    void SetActive(bool a) override {
        active = a;
        ++activeChanges;
    }
    void SetLocalRotationZ(float d) override { rotation = d; }
};

void RunFrames(MoveModule& m, int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        if (m.enabled) m.FrameStep(dt);
}

TEST(MoveModule, MovesAtConstantSpeedAndStopsOnArrival) {
    MoveModule m;
    // Two seconds for one unit of time: 50 frames of 0.02 s make one second and move it by 0.5.
    m.animationTime = 2;
    m.SetTargetTime(1);
    RunFrames(m, 50, 0.02f);
    EXPECT_NEAR(m.time.FloatValue(), 0.5f, 1e-5);
    EXPECT_TRUE(m.enabled);
    // One frame more than the remaining 50, so that rounding in the summed steps cannot leave the
    // module short of its target.
    RunFrames(m, 51, 0.02f);
    EXPECT_EQ(m.time.FloatValue(), 1);
    EXPECT_FALSE(m.enabled);
    // Backwards at the same speed.
    m.SetTargetTime(0.5f);
    RunFrames(m, 25, 0.02f);
    EXPECT_NEAR(m.time.FloatValue(), 0.75f, 1e-5);
}

TEST(MoveModule, TargetEqualToTimeStopsNextFrameUnchanged) {
    MoveModule m;
    m.SetTime(0.25f);
    m.SetTargetTime(0.25f);
    m.FrameStep(0.02f);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.time.FloatValue(), 0.25f);
}

TEST(MoveModule, NoAnimationTimeMeansAnInstantMove) {
    MoveModule m;
    m.animationTime = 0;
    m.SetTargetTime(3);
    // The frame has no length either, so the jump to 3 must come from the zero animation time
    // alone.
    m.FrameStep(0.0f);
    EXPECT_EQ(m.time.FloatValue(), 3);
    EXPECT_FALSE(m.enabled);
}

TEST(MoveModule, ClampedAddTakesExactlyThreeNumbers) {
    struct Case {
        const char* text;
        float target;
    };
    // The text holds the amount to add, the lower and the upper limit. From 1.5, adding 1 gives
    // 2.5, cut to 2, and adding -5 gives -3.5, raised to 0. Malformed text changes nothing.
    const Case cases[] = {{"1,0,2", 2},      {"-5,0,2", 0},   {"0.25,0,2", 1.75f}, {"1,0", 1.5f},
                          {"1,0,2,3", 1.5f}, {"a,0,2", 1.5f}, {"", 1.5f},          {"1,0,", 1.5f}};
    for (const Case& c : cases) {
        MoveModule m;
        m.targetTime.SetFloatValue(1.5f);
        m.enabled = false;
        m.AddToTargetTimeClamped(c.text);
        EXPECT_EQ(m.targetTime.FloatValue(), c.target) << c.text;
        // No accepted row ends at 1.5, so a changed target also means that the module must have
        // been woken.
        EXPECT_EQ(m.enabled, c.target != 1.5f) << c.text;
    }
}

TEST(MoveModule, ActiveAndInactiveFollowTheSignWithZeroHidden) {
    FakeNode shown, hidden;
    MoveModule m;
    MoveModule::MoveData a, b;
    a.type = MoveModule::Type::Active;
    b.type = MoveModule::Type::Inactive;
    a.node = &shown;
    b.node = &hidden;
    a.X = b.X = noise::Curve::Linear({{0, -1}, {2, 1}});  // crosses 0 at time 1
    m.animationElements = {a, b};
    struct Step {
        float time;
        bool active;
        bool inactive;
    };
    const Step steps[] = {{0.5f, false, true},
                          {1.0f, false, true},
                          {1.01f, true, false},
                          {1.5f, true, false},
                          {0.0f, false, true}};
    for (const Step& s : steps) {
        m.SetTime(s.time);
        EXPECT_EQ(shown.active, s.active) << s.time;
        EXPECT_EQ(hidden.active, s.inactive) << s.time;
    }
    // Only real changes were written: hide, show, hide for each.
    EXPECT_EQ(shown.activeChanges, 3);
    // This node starts shown and is wanted shown at first, so only the hide at 1.01 and the show
    // at 0 are written.
    EXPECT_EQ(hidden.activeChanges, 2);
}

TEST(MoveModule, CentreOfMassElementMovesThePart) {
    Part part;
    MoveModule m;
    m.part = &part;
    MoveModule::MoveData e;
    e.type = MoveModule::Type::CenterOfMass;
    // The offset is taken off the time before the curves are read: 1.5 - 1 = 0.5, where X is
    // halfway from 0 to 2.
    e.offset = 1;
    e.X = noise::Curve::Linear({{0, 0}, {1, 2}});
    e.Y = noise::Curve::Linear({{0, 1}});
    m.animationElements = {e};
    m.SetTime(1.5f);  // u = 0.5
    EXPECT_FLOAT_EQ(part.centerOfMass.x, 1);
    EXPECT_FLOAT_EQ(part.centerOfMass.y, 1);
}

// Going backwards lets the second listener leave during its own call without the first being
// skipped.
TEST(GameEvent, CallsListenersFromTheLastRegistered) {
    GameEvent event;
    std::vector<int> order;
    GameEventListener first, second;
    first.Event = second.Event = &event;
    first.Response = {[&] { order.push_back(1); }};
    second.Response = {[&] {
        order.push_back(2);
        second.SetEnabled(false);  // may leave while answering
    }};
    first.SetEnabled(true);
    second.SetEnabled(true);
    first.SetEnabled(true);  // registered once only
    event.Raise();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    event.Raise();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
}

}  // namespace
}  // namespace apo::parts
