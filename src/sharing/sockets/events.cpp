/*
 * Keeps the listeners and hands an event to those whose target type equals its runtime type. One
 * mutex guards the list; Dispatch releases it while a listener runs, since that listener may call
 * the manager and the mutex cannot be locked twice by one thread.
 */
#include "sharing/sockets/events.h"

#include <algorithm>

namespace apo::sockets {

EventManager::ListenerPtr EventManager::RegisterListener(ListenerPtr listener) {
    if (!listener) return listener;
    std::lock_guard lock(mutex_);
    listener->holder = this;
    eventListeners_.push_back(listener);
    return listener;
}

void EventManager::RemoveListener(const EventListenerCollectable* listener) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(eventListeners_.begin(), eventListeners_.end(),
                           [listener](const ListenerPtr& l) { return l.get() == listener; });
    if (it != eventListeners_.end()) eventListeners_.erase(it);
}

size_t EventManager::ListenerCount() const {
    std::lock_guard lock(mutex_);
    return eventListeners_.size();
}

bool EventManager::Dispatch(Event& event) {
    std::vector<ListenerPtr> snapshot;
    {
        std::lock_guard lock(mutex_);
        // The copied shared pointers keep a listener alive even when it removes itself while
        // running. One registered during this dispatch first hears the next event.
        snapshot = eventListeners_;
    }
    const std::type_index type(typeid(event));
    for (const ListenerPtr& listener : snapshot) {
        if (listener->targetType != type) continue;
        {
            // A listener removed by an earlier one in this dispatch no longer hears it.
            std::lock_guard lock(mutex_);
            if (std::find(eventListeners_.begin(), eventListeners_.end(), listener) ==
                eventListeners_.end())
                continue;
        }
        if (!listener->lowInvoke(event)) return true;
    }
    return false;
}

}  // namespace apo::sockets
