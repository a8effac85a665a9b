// Fixed physics steps from the accumulator, frame-time clamping, and the physics seam.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/frame_time.h"
#include "platform/engine/node.h"

namespace apo::engine {
namespace {

// Steady frames without clamping must give floor(total time / step) steps, exactly; the
// reference counts in whole microseconds so it has no rounding of its own.
TEST(FixedStepper, SteadyFramesGiveTheExactNumberOfSteps) {
    struct Case {
        int framesPerSecond;
        int frames;
        int expectedSteps;  // frames / fps / 0.02
    };
    // Every total lands exactly on a step boundary, the hardest place for an accumulator: 9 frames
    // at 45 fps are 0.2 s, or 10 steps, and a small rounding loss would give 9.
    const Case cases[] = {{60, 60, 50},   {60, 600, 500},  {30, 30, 50}, {50, 77, 77},
                          {144, 144, 50}, {200, 400, 100}, {45, 9, 10}};
    for (const Case& c : cases) {
        FixedStepper stepper;
        int steps = 0;
        for (int i = 0; i < c.frames; ++i) steps += stepper.Advance(1.0 / c.framesPerSecond);
        EXPECT_EQ(steps, c.expectedSteps) << c.framesPerSecond << " fps, " << c.frames << " frames";
        // Independent count: step k is due once k * 20000 us <= elapsed us.
        const long long elapsedMicros = 1000000LL * c.frames / c.framesPerSecond;
        EXPECT_EQ(steps, elapsedMicros / 20000) << c.framesPerSecond << " fps";
    }
}

TEST(FixedStepper, SixtyFramesASecondStepInTheRhythmZeroThenFiveOnes) {
    FixedStepper stepper;
    std::vector<int> pattern;
    for (int i = 0; i < 12; ++i) pattern.push_back(stepper.Advance(1.0 / 60));
    // Each frame adds 16.67 ms. The first is short of 20 ms, the second reaches 33.3 ms, takes a
    // step and carries 13.3 ms. The carry then shrinks by 3.3 ms a frame until the sixth frame
    // uses it up, 100 ms being five whole steps.
    EXPECT_EQ(pattern, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

TEST(FixedStepper, StallIsClampedAndCappedAndNotCarriedOver) {
    FixedStepper stepper;  // frames count at most 0.25 s, at most 8 steps a frame
    // Five seconds count as 0.25 s, which is 12.5 steps. The cap stops at 8 steps, or 0.16 s, and
    // the 0.09 s left over must be dropped down to less than one step.
    EXPECT_EQ(stepper.Advance(5.0), 8);
    EXPECT_LT(stepper.Accumulated(), 0.02);
    // The next normal frame is normal again, not a burst of catch-up steps.
    EXPECT_LE(stepper.Advance(0.02), 2);
}

TEST(FixedStepper, NonsenseFrameTimesCountAsZero) {
    FixedStepper stepper;
    // Positive infinity is not in this list because it is treated as a very long stall, clamped
    // and capped like one, as checked after the loop.
    const double bad[] = {-1.0, std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::infinity()};
    for (double dt : bad) {
        EXPECT_EQ(stepper.Advance(dt), 0) << dt;
        EXPECT_EQ(stepper.ClampFrameTime(dt), 0) << dt;
    }
    EXPECT_EQ(stepper.Advance(std::numeric_limits<double>::infinity()), 8);
    EXPECT_EQ(stepper.Accumulated(), stepper.Accumulated());  // not NaN
}

// Stands in for a physics engine: it journals a 'P' for each step and keeps the last delta. The
// journal is borrowed and must outlive the scene that owns this object.
class CountingPhysics : public PhysicsHook {
  public:
    explicit CountingPhysics(std::vector<char>* journal) : journal_(journal) {}
    void Step(float dt) override {
        journal_->push_back('P');
        lastDt = dt;
    }
    float lastDt = 0;

  private:
    std::vector<char>* journal_;
};

TEST(FrameLoop, EachFixedStepRunsFixedUpdateThenPhysicsWithTheFixedDelta) {
    std::vector<char> journal;
    struct Stepper : Behaviour {
        std::vector<char>* journal;
        explicit Stepper(std::vector<char>* j) : journal(j) {}
        void FixedUpdate() override {
            EXPECT_TRUE(Time().inFixedStep);
            journal->push_back('F');
        }
        void Update() override { journal->push_back('U'); }
    };
    CountingPhysics* physics = nullptr;
    Engine engine(std::make_unique<VirtualClock>());  // 1/60 s a frame
    engine.Registry().Register("S", [&](Scene& scene) {
        scene.CreateNode("n")->AddComponent<Stepper>(&journal);
        auto owned = std::make_unique<CountingPhysics>(&journal);
        // The scene takes ownership, so a raw pointer is kept for reading lastDt later. It is
        // valid only while this scene stays loaded.
        physics = owned.get();
        scene.SetPhysics(std::move(owned));
    });
    engine.LoadNow("S");
    for (int i = 0; i < 60; ++i) engine.RunFrame();
    int f = 0, p = 0, u = 0;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        f += journal[i] == 'F';
        u += journal[i] == 'U';
        // The entry just before each 'P' must be an 'F', which shows that steps are interleaved as
        // F, P, F, P even if a frame were to run several.
        if (journal[i] == 'P') {
            ++p;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(journal[i - 1], 'F');
        }
    }
    EXPECT_EQ(f, 50);
    EXPECT_EQ(p, 50);
    EXPECT_EQ(u, 60);
    EXPECT_FLOAT_EQ(physics->lastDt, 0.02f);
    EXPECT_NEAR(engine.Time().time, 1.0, 1e-9);
    EXPECT_FLOAT_EQ(engine.Time().deltaTime, 1.0f / 60);
}

// Reads the time from a variable of the test, which can then move it by any amount between frames.
// The variable must outlive the engine.
class ManualClock : public Clock {
  public:
    explicit ManualClock(double* now) : now_(now) {}
    double Now() const override { return *now_; }

  private:
    double* now_;
};

TEST(FrameLoop, LongFrameIsSeenClampedAndSceneTimeSkipsTheStall) {
    double now = 0;
    Engine engine(std::make_unique<ManualClock>(&now));
    engine.Registry().Register("S", [](Scene&) {});
    engine.LoadNow("S");
    now = 0.01;
    engine.RunFrame();
    now = 10.01;  // a ten-second stall
    engine.RunFrame();
    // The second frame took 10 s and counts as 0.25 s. Added to the 0.01 s of the first frame this
    // gives a scene time of 0.26 s, while real time keeps the full 10.01 s.
    EXPECT_FLOAT_EQ(engine.Time().deltaTime, 0.25f);
    EXPECT_NEAR(engine.Time().time, 0.26, 1e-9);
    EXPECT_NEAR(engine.Time().realTime, 10.01, 1e-9);
}

}  // namespace
}  // namespace apo::engine
