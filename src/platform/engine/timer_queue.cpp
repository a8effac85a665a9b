#include "platform/engine/timer_queue.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/log/log.h"

namespace apo::engine {

namespace {
// Scene time is a sum of frame times: a call due within a nanosecond of now is due now.
constexpr double kDueTolerance = 1e-9;
double Sane(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}
}  // namespace

TimerQueue::Id TimerQueue::Add(const Object* owner, double now, double delay,
                               std::function<void()> fn) {
    Timer t{nextId_++,
            owner ? std::weak_ptr(owner->LivenessRecord()) : std::weak_ptr<Object::Liveness>(),
            owner,
            now + Sane(delay),
            0,
            false,
            std::move(fn)};
    timers_.push_back(std::move(t));
    return timers_.back().id;
}

TimerQueue::Id TimerQueue::AddRepeating(const Object* owner, double now, double delay,
                                        double period, std::function<void()> fn) {
    Id id = Add(owner, now, delay, std::move(fn));
    timers_.back().repeating = true;
    timers_.back().period = Sane(period);
    return id;
}

void TimerQueue::Cancel(Id id) {
    for (auto& t : timers_)
        if (t.id == id) t.cancelled = true;
}

void TimerQueue::CancelOwner(const Object* owner) {
    for (auto& t : timers_)
        if (t.ownerKey == owner) t.cancelled = true;
}

bool TimerQueue::HasOwner(const Object* owner) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return t.ownerKey == owner && !t.cancelled && !t.owner.expired() &&
               t.owner.lock()->object != nullptr;
    });
}

std::size_t TimerQueue::Size() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.cancelled; }));
}

void TimerQueue::Run(double now) {
    // Timers added by callbacks get ids above this and wait for the next run.
    const Id lastId = nextId_ - 1;
    for (auto& t : timers_) t.runsThisCall = 0;
    for (;;) {
        Timer* next = nullptr;
        for (auto& t : timers_) {
            if (t.cancelled || t.id > lastId || t.due > now + kDueTolerance) continue;
            auto owner = t.owner.lock();
            if (t.ownerKey != nullptr && (!owner || owner->object == nullptr)) {
                t.cancelled = true;
                continue;
            }
            if (next == nullptr || t.due < next->due || (t.due == next->due && t.id < next->id))
                next = &t;
        }
        if (next == nullptr) break;
        std::function<void()> fn;
        if (next->repeating) {
            fn = next->fn;
            // Catch up on missed periods, but a tiny period or a long stall must not spin: after
            // kMaxCatchUp runs in one call the timer resumes from the present.
            ++next->runsThisCall;
            if (next->period > 0 && next->runsThisCall < kMaxCatchUp) {
                next->due += next->period;
            } else {
                next->due = now + (next->period > 0 ? next->period : 1e-6);
            }
        } else {
            fn = std::move(next->fn);
            next->cancelled = true;
        }
        // May add or cancel timers; `next` is not used after this. A failing call is logged and
        // the others still run.
        try {
            if (fn) fn();
        } catch (const std::exception& e) {
            log::Error("a delayed call failed: ", e.what());
        }
    }
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
        timers_.end());
}

}  // namespace apo::engine
