#pragma once
// Delayed and repeated calls on scene time. Each timer has an owner; a timer whose owner is gone
// never runs, and the scene cancels an owner's timers when it destroys the owner.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/object.h"

namespace apo::engine {

class TimerQueue {
  public:
    using Id = long long;

    Id Add(const Object* owner, double now, double delay, std::function<void()> fn);
    // period <= 0 runs once per Run call at most.
    Id AddRepeating(const Object* owner, double now, double delay, double period,
                    std::function<void()> fn);
    void Cancel(Id id);
    void CancelOwner(const Object* owner);
    bool HasOwner(const Object* owner) const;
    std::size_t Size() const;
    void Clear() { timers_.clear(); }

    // Runs every timer due at or before now, earliest first (ties in the order they were added).
    // Timers added while running wait for the next call.
    void Run(double now);

  private:
    struct Timer {
        Id id;
        std::weak_ptr<Object::Liveness> owner;
        const Object* ownerKey;
        double due;
        double period;
        bool repeating;
        std::function<void()> fn;
        bool cancelled = false;
        int runsThisCall = 0;
    };
    static constexpr int kMaxCatchUp = 64;
    std::vector<Timer> timers_;
    Id nextId_ = 1;
};

}  // namespace apo::engine
