#pragma once
// Time as the game sees it during one frame, and the accumulator that turns frame time into fixed
// physics steps.

namespace apo::engine {

struct FrameTime {
    static constexpr float kFixedDeltaTime = 0.02f;

    double realTime = 0;  // seconds since start, from the clock
    double time = 0;      // scene time: sum of the clamped frame times
    float deltaTime = 0;  // this frame, clamped to FixedStepper::Settings::maxFrameTime
    float fixedDeltaTime = kFixedDeltaTime;
    long long frameCount = 0;  // frames run so far, the current one included (first frame = 1)
    bool inFixedStep = false;  // true while FixedUpdate and the physics step run
};

class FixedStepper {
  public:
    struct Settings {
        double step = FrameTime::kFixedDeltaTime;
        double maxFrameTime = 0.25;  // a longer frame (a stall, a debugger stop) counts as this
        int maxStepsPerFrame = 8;    // more steps than this are dropped, not carried over
    };

    FixedStepper() = default;
    explicit FixedStepper(Settings settings) : settings_(settings) {}

    // The frame time the game sees: negative and NaN count as 0, long frames are clamped.
    double ClampFrameTime(double frameTime) const;
    // Adds a (clamped) frame time and returns how many fixed steps to run this frame.
    int Advance(double frameTime);
    double Accumulated() const { return accumulator_; }
    const Settings& GetSettings() const { return settings_; }

  private:
    Settings settings_;
    double accumulator_ = 0;
};

}  // namespace apo::engine
