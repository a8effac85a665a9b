/*
 * Steps registered objects in turn and measures how often that happens. InternalTick copies the
 * object list and calls Step on the entries still registered; Step checks the object's hold time
 * and runs Update. The mutex guards the list and the id counter and is released before Step, so an
 * Update may create or delete objects. Exceptions derived from std::exception are logged and don't
 * end the loop.
 */
#include "sharing/sockets/tick_loop.h"

#include <algorithm>
#include <exception>

#include "sharing/sockets/logger_context.h"

namespace apo::sockets {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

TickLoop::TickLoop(Now now) : now_(now ? std::move(now) : Now([] { return Clock::now(); })) {
    tpsWindow_ = now_();
}

TickLoop::~TickLoop() {
    StopUpdater();
}

void TickLoop::Initiate() {
    Running = true;
    tpsWindow_ = now_();
}

int64_t TickLoop::Add(UpdateableObject* object) {
    std::lock_guard lock(mutex_);
    toUpdate_.push_back(object);
    // Ids count up from 0 and aren't reused after an object is removed.
    return lastId_++;
}

bool TickLoop::Remove(UpdateableObject* object) {
    std::lock_guard lock(mutex_);
    auto it = std::find(toUpdate_.begin(), toUpdate_.end(), object);
    if (it == toUpdate_.end()) return false;
    toUpdate_.erase(it);
    return true;
}

size_t TickLoop::ObjectCount() const {
    std::lock_guard lock(mutex_);
    return toUpdate_.size();
}

void TickLoop::InternalTick() {
    auto start = now_();
    try {
        std::vector<UpdateableObject*> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = toUpdate_;
        }
        for (UpdateableObject* object : snapshot) {
            {
                // An object deleted earlier in this tick is skipped.
                std::lock_guard lock(mutex_);
                if (std::find(toUpdate_.begin(), toUpdate_.end(), object) == toUpdate_.end())
                    continue;
            }
            try {
                object->Step(now_());
            } catch (const std::exception& e) {
                LoggerContext::getMainLogger().Error(std::string("InternalUpdateException: ") +
                                                     e.what());
            }
        }
        auto end = now_();
        LastCylceDuration = duration_cast<milliseconds>(end - start).count();
        ++Ticks;
        // The window closes on the first tick at or past 1000 ms, and that tick is counted in it.
        if (end - tpsWindow_ >= milliseconds(1000)) {
            CoreTicksPerSecond = Ticks.load();
            Ticks = 0;
            tpsWindow_ = end;
        }
    } catch (const std::exception& e) {
        LoggerContext::getMainLogger().Error(std::string("TickException> ") + e.what());
    }
}

void TickLoop::StartUpdater(std::chrono::milliseconds pause) {
    // A thread that ended because Running was cleared is still joinable, so StopUpdater must be
    // called before a new start.
    if (updater_.joinable()) return;
    // Running has to be true before the thread exists, or its loop could end at once.
    Initiate();
    updater_ = std::thread([this, pause] {
        while (Running) {
            InternalTick();
            std::this_thread::sleep_for(pause);
        }
        LoggerContext::getMainLogger().Generic("Loop has ended");
    });
}

// Must not be called from the updater thread, which would then try to join itself.
void TickLoop::StopUpdater() {
    if (!updater_.joinable()) return;
    Running = false;
    updater_.join();
}

UpdateableObject::UpdateableObject(TickLoop& loop, UpdateSettings settings)
    : loop_(loop),
      id_(loop.Add(this)),
      hold_(std::max(0, settings.holdMs)),
      active_(!settings.delayedStart) {
    watchDog_ = loop.NowTime();
    // Starting from the creation time makes the first update wait a full hold as well.
    lastUpdate_ = watchDog_;
}

UpdateableObject::~UpdateableObject() {
    loop_.Remove(this);
}

void UpdateableObject::Delete() {
    if (deleted_) return;
    // Set before OnDelete, so a nested call to Delete returns at once.
    deleted_ = true;
    loop_.Remove(this);
    OnDelete();
}

void UpdateableObject::Step(TickLoop::Clock::time_point now) {
    if (active_) {
        // With a hold of 50 ms and ticks every 20 ms, updates come at 60 and 120: the wait
        // restarts from the actual update, and missed time isn't caught up.
        if (now - lastUpdate_ >= milliseconds(hold_)) {
            ++ticks_;
            lastUpdate_ = now;
            try {
                Update();
            } catch (const std::exception& e) {
                LoggerContext::getMainLogger().Error(std::string("WHOOPS, ") + e.what());
            }
        }
    }
    // Runs for inactive objects too, so their rate drops to 0.
    if (now - watchDog_ >= milliseconds(1000)) {
        ticksPerSecond_ = ticks_;
        ticks_ = 0;
        watchDog_ = now;
    }
}

}  // namespace apo::sockets
