#pragma once
// The event bus: listeners registered for one exact event type (a listener for a base type does
// not see derived events), called in registration order; a listener that returns false stops
// the dispatch, which a CancellableEvent records in Cancel. Listeners may register and remove
// listeners, themselves included, while an event is dispatched. Safe from any thread; a
// listener runs on the thread that raised the event.

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace apo::sockets {

struct Event {
    virtual ~Event() = default;
    int Iterations = 0;
};

struct CancellableEvent : Event {
    bool Cancel = false;
    void SetCancelled(bool state) { Cancel = state; }
};

class EventManager;

class EventListenerCollectable {
  public:
    explicit EventListenerCollectable(std::type_index targetType) : targetType(targetType) {}
    virtual ~EventListenerCollectable() = default;
    const std::type_index targetType;
    EventManager* holder = nullptr;
    virtual bool lowInvoke(Event& event) = 0;
};

template <typename T>
class EventListener : public EventListenerCollectable {
  public:
    static_assert(std::is_base_of_v<Event, T>, "listeners listen to Event types");
    // fn returns bool (false stops the dispatch) or nothing (goes on).
    template <typename Fn>
    explicit EventListener(Fn fn) : EventListenerCollectable(typeid(T)), onInvoke(Wrap(fn)) {}
    std::function<bool(T&)> onInvoke;
    bool Invoke(T& event) { return onInvoke(event); }
    bool lowInvoke(Event& event) override { return Invoke(static_cast<T&>(event)); }

  protected:
    template <typename Fn>
    static std::function<bool(T&)> Wrap(Fn fn) {
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&, T&>, bool>) {
            return fn;
        } else {
            return [fn](T& e) mutable {
                fn(e);
                return true;
            };
        }
    }
};

// Removes itself from its manager at the first matching event, then runs.
template <typename T>
class SingleOccasionListener : public EventListener<T> {
  public:
    template <typename Fn>
    explicit SingleOccasionListener(Fn fn) : EventListener<T>(std::move(fn)) {}
    bool lowInvoke(Event& event) override;
};

class EventManager {
  public:
    using ListenerPtr = std::shared_ptr<EventListenerCollectable>;

    ListenerPtr RegisterListener(ListenerPtr listener);
    // Shorthand: a listener for T running fn.
    template <typename T, typename Fn>
    ListenerPtr On(Fn fn) {
        return RegisterListener(std::make_shared<EventListener<T>>(std::move(fn)));
    }
    template <typename T, typename Fn>
    ListenerPtr Once(Fn fn) {
        return RegisterListener(std::make_shared<SingleOccasionListener<T>>(std::move(fn)));
    }
    void RemoveListener(const EventListenerCollectable* listener);
    size_t ListenerCount() const;

    template <typename T>
    T& Invoke(T& myEvent) {
        static_assert(std::is_base_of_v<Event, T>, "This class isn't a subclass of Event");
        bool stopped = Dispatch(myEvent);
        if constexpr (std::is_base_of_v<CancellableEvent, T>) myEvent.Cancel = stopped;
        return myEvent;
    }

  private:
    // True when a listener stopped the dispatch.
    bool Dispatch(Event& event);
    mutable std::mutex mutex_;
    std::vector<ListenerPtr> eventListeners_;
};

template <typename T>
bool SingleOccasionListener<T>::lowInvoke(Event& event) {
    if (this->holder) this->holder->RemoveListener(this);
    return this->Invoke(static_cast<T&>(event));
}

}  // namespace apo::sockets
