#include "platform/engine/frame_time.h"

#include <algorithm>
#include <cmath>

namespace apo::engine {

double FixedStepper::ClampFrameTime(double frameTime) const {
    if (!(frameTime > 0)) return 0;  // also NaN
    return std::min(frameTime, settings_.maxFrameTime);
}

int FixedStepper::Advance(double frameTime) {
    accumulator_ += ClampFrameTime(frameTime);
    if (!(settings_.step > 0)) return 0;
    // A frame of exactly n steps must give n steps despite rounding (1/60 s frames against a
    // 0.02 s step give 50 steps a second, not 49).
    const double tolerance = settings_.step * 1e-6;
    int steps = 0;
    while (accumulator_ + tolerance >= settings_.step && steps < settings_.maxStepsPerFrame) {
        accumulator_ -= settings_.step;
        ++steps;
    }
    if (accumulator_ + tolerance >= settings_.step)
        accumulator_ = std::fmod(accumulator_, settings_.step);
    if (accumulator_ < 0) accumulator_ = 0;
    return steps;
}

}  // namespace apo::engine
