/*
 * Checks the dispatch rules of EventManager: each test registers lambdas on a fresh manager,
 * invokes events and reads back what the lambdas recorded through captured references.
 */
#include "sharing/sockets/events.h"

#include <gtest/gtest.h>

#include <string>

namespace apo::sockets {
namespace {

struct Base : CancellableEvent {};
struct Derived : Base {};
struct Plain : Event {};

TEST(EventManager, ListenersHearOnlyTheirExactTypeInRegistrationOrder) {
    EventManager events;
    std::string heard;
    events.On<Base>([&](Base&) { heard += "base1 "; });
    events.On<Derived>([&](Derived&) { heard += "derived "; });
    events.On<Base>([&](Base&) { heard += "base2 "; });
    // A Derived would also bind to the Base& listeners, so hearing "derived " alone shows that
    // dispatch ignores base classes.
    Derived d;
    events.Invoke(d);
    EXPECT_EQ(heard, "derived ");
    heard.clear();
    Base b;
    events.Invoke(b);
    EXPECT_EQ(heard, "base1 base2 ");
    EXPECT_FALSE(b.Cancel);
}

TEST(EventManager, AListenerReturningFalseStopsTheDispatchAndCancels) {
    EventManager events;
    int later = 0;
    events.On<Base>([](Base&) { return false; });
    events.On<Base>([&](Base&) { ++later; });
    Base b;
    EXPECT_TRUE(events.Invoke(b).Cancel);
    EXPECT_EQ(later, 0);

    // A plain event has no Cancel; stopping still skips later listeners.
    events.On<Plain>([](Plain&) { return false; });
    // Shares the counter with the Base half, where it stayed 0, so a final 0 covers both.
    events.On<Plain>([&](Plain&) { ++later; });
    Plain p;
    events.Invoke(p);
    EXPECT_EQ(later, 0);
}

TEST(EventManager, SingleOccasionListenersRunOnceAndListenersMayRemoveThemselves) {
    EventManager events;
    int once = 0, self = 0, after = 0;
    events.Once<Plain>([&](Plain&) { ++once; });
    // Declared first and captured by reference, because the lambda needs the pointer that On
    // returns only after the lambda is built.
    EventManager::ListenerPtr selfRemoving;
    selfRemoving = events.On<Plain>([&](Plain&) {
        ++self;
        events.RemoveListener(selfRemoving.get());
    });
    events.On<Plain>([&](Plain&) { ++after; });
    Plain p;
    events.Invoke(p);
    events.Invoke(p);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(self, 1);
    // Two calls in two dispatches: the removals during the first one did not make it skip this
    // listener.
    EXPECT_EQ(after, 2);
    EXPECT_EQ(events.ListenerCount(), 1u);
}

TEST(EventManager, AListenerRemovedByAnEarlierOneIsNotCalled) {
    EventManager events;
    int second = 0;
    EventManager::ListenerPtr victim;
    events.On<Plain>([&](Plain&) { events.RemoveListener(victim.get()); });
    // Must be registered after the remover, or it would run before being removed.
    victim = events.On<Plain>([&](Plain&) { ++second; });
    Plain p;
    events.Invoke(p);
    EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace apo::sockets
