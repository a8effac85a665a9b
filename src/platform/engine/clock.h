#pragma once
// Clocks that drive the frame loop. The virtual clock advances exactly one 1/60 s tick per frame,
// so a headless run with the same inputs gives the same frames.

#include <chrono>
#include <thread>

namespace apo::engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the clock started. Tick is called once at the start of each frame.
    virtual double Now() const = 0;
    virtual void Tick() {}
};

class RealClock final : public Clock {
  public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

class VirtualClock final : public Clock {
  public:
    static constexpr double kFrameTime = 1.0 / 60.0;
    // paced: each tick also waits until that much wall time has passed, so that a run heard
    // through a real sound device plays at its own pace; the game's time stays the same.
    explicit VirtualClock(double frameTime = kFrameTime, bool paced = false)
        : frameTime_(frameTime), paced_(paced), start_(std::chrono::steady_clock::now()) {}
    // Counts whole ticks so the time does not drift with rounding over long runs.
    double Now() const override { return static_cast<double>(ticks_) * frameTime_; }
    void Tick() override {
        ++ticks_;
        if (paced_)
            std::this_thread::sleep_until(
                start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(Now())));
    }

  private:
    double frameTime_;
    bool paced_;
    std::chrono::steady_clock::time_point start_;
    long long ticks_ = 0;
};

}  // namespace apo::engine
