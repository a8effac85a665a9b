#pragma once
// The cooperative tick loop: one thread (the game's interface thread, once per frame; or a
// thread of its own through StartUpdater) updates every live object in creation order, each no
// more often than its own minimum interval. Durations are milliseconds.
//
// Objects may be created from any thread (they join the next tick); an object is destroyed or
// deleted on the ticking thread, or while no tick runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace apo::sockets {

// The minimum interval between two updates of a class's objects, and whether they start
// inactive.
struct UpdateSettings {
    int holdMs = 0;
    bool delayedStart = false;
};

constexpr int DelayedUpdateMS(int holdPerLoop) {
    return holdPerLoop;
}
// 1000 / loopsPerSecond in whole milliseconds; 0 (every tick) for 0.
constexpr int DelayedUpdateTPS(int loopsPerSecond) {
    return loopsPerSecond <= 0 ? 0 : 1000 / loopsPerSecond;
}

class UpdateableObject;

class TickLoop {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` replaces the clock (tests).
    explicit TickLoop(Now now = {});
    ~TickLoop();
    TickLoop(const TickLoop&) = delete;
    TickLoop& operator=(const TickLoop&) = delete;

    // Running = true and a fresh one-second window.
    void Initiate();
    // One tick over all objects.
    void InternalTick();
    // Runs ticks on a thread of its own until Running is false (then "Loop has ended").
    void StartUpdater(std::chrono::milliseconds pause = std::chrono::milliseconds(1));
    // Stops and joins the updater thread, if any.
    void StopUpdater();

    std::atomic<bool> Running{false};
    std::atomic<int64_t> LastCylceDuration{0};
    std::atomic<int64_t> CoreTicksPerSecond{0};
    std::atomic<int64_t> Ticks{0};

    size_t ObjectCount() const;
    Clock::time_point NowTime() const { return now_(); }

  private:
    friend class UpdateableObject;
    int64_t Add(UpdateableObject* object);
    bool Remove(UpdateableObject* object);

    Now now_;
    mutable std::mutex mutex_;
    std::vector<UpdateableObject*> toUpdate_;
    int64_t lastId_ = 0;
    Clock::time_point tpsWindow_;
    std::thread updater_;
};

class UpdateableObject {
  public:
    explicit UpdateableObject(TickLoop& loop, UpdateSettings settings = {});
    // Leaves the loop if Delete was not called.
    virtual ~UpdateableObject();
    UpdateableObject(const UpdateableObject&) = delete;
    UpdateableObject& operator=(const UpdateableObject&) = delete;

    void SetActive(bool state) { active_ = state; }
    bool Active() const { return active_; }
    // Leaves the loop for good and runs OnDelete (once).
    void Delete();
    int64_t ID() const { return id_; }
    int Hold() const { return hold_; }
    int64_t TicksPerSecond() const { return ticksPerSecond_; }

  protected:
    virtual void Update() {}
    virtual void OnDelete() {}
    TickLoop& Loop() { return loop_; }

  private:
    friend class TickLoop;
    void Step(TickLoop::Clock::time_point now);

    TickLoop& loop_;
    int64_t id_;
    int hold_;
    std::atomic<bool> active_;
    bool deleted_ = false;
    int64_t ticks_ = 0;
    std::atomic<int64_t> ticksPerSecond_{0};
    TickLoop::Clock::time_point watchDog_;
    TickLoop::Clock::time_point lastUpdate_;
};

}  // namespace apo::sockets
