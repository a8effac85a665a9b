/*
 * Drives TickLoop mostly by calling InternalTick directly, so that each update can be counted
 * exactly. Counter objects join the loop through their base class constructor and record what the
 * loop does to them, and a hand-moved clock stands in for time where intervals matter. The last
 * tests cover the logger's level prefixes and the packet id counter.
 */
#include "sharing/sockets/tick_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log_capture.h"
#include "sharing/packets/sharing_packets.h"
#include "sharing/sockets/logger_context.h"

namespace apo::sockets {
namespace {

using namespace std::chrono_literals;

// The function returned by Fn keeps a pointer to this object, so the clock must stay in place and
// outlive the loop that uses it.
struct FakeClock {
    TickLoop::Clock::time_point now{};
    TickLoop::Now Fn() {
        return [this] { return now; };
    }
};

// The count goes up before during runs, so an update that throws or deletes another object is
// still counted.
struct Counter : UpdateableObject {
    Counter(TickLoop& loop, UpdateSettings s = {}) : UpdateableObject(loop, s) {}
    int updates = 0, deletes = 0;
    std::function<void()> during;
    void Update() override {
        ++updates;
        if (during) during();
    }
    void OnDelete() override { ++deletes; }
};

TEST(TickLoop, UpdateIntervalsFromTicksPerSecond) {
    // The hold time is 1000 / rate cut to whole milliseconds: 15 gives 66, and 2000 gives 0. Zero
    // and negative rates also give 0, meaning no hold.
    struct Case {
        int loopsPerSecond, holdMs;
    } cases[] = {{15, 66}, {0, 0}, {60, 16}, {1000, 1}, {2000, 0}, {-3, 0}};
    for (auto c : cases)
        EXPECT_EQ(DelayedUpdateTPS(c.loopsPerSecond), c.holdMs) << c.loopsPerSecond;
    EXPECT_EQ(DelayedUpdateMS(250), 250);
}

TEST(TickLoop, EachObjectKeepsItsOwnIntervalAndCountsItsRate) {
    FakeClock clock;
    TickLoop loop(clock.Fn());
    loop.Initiate();
    Counter everyTick(loop), fifteenPerSecond(loop, {DelayedUpdateTPS(15), false});
    for (int i = 0; i < 100; ++i) {  // one second in 10 ms ticks
        clock.now += 10ms;
        loop.InternalTick();
    }
    EXPECT_EQ(everyTick.updates, 100);
    // Updates at 70, 140, ... 980 ms: every 7th tick, as 66 ms is not a multiple of 10.
    EXPECT_EQ(fifteenPerSecond.updates, 14);
    // The hundredth tick lands exactly 1000 ms after the start, and the rates for that second can
    // be read straight after it.
    EXPECT_EQ(loop.CoreTicksPerSecond, 100);
    EXPECT_EQ(everyTick.TicksPerSecond(), 100);
    EXPECT_EQ(fifteenPerSecond.TicksPerSecond(), 14);
    EXPECT_LT(everyTick.ID(), fifteenPerSecond.ID());
}

TEST(TickLoop, DelayedStartWaitsForActivation) {
    TickLoop loop;
    Counter late(loop, {0, true});
    loop.InternalTick();
    EXPECT_EQ(late.updates, 0);
    late.SetActive(true);
    loop.InternalTick();
    EXPECT_EQ(late.updates, 1);
}

TEST(TickLoop, AFailingObjectIsLoggedAndTheOthersStillRun) {
    log::Capture capture;
    TickLoop loop;
    Counter first(loop), second(loop);
    // first takes its turn before second, so second's two updates show that the exception does not
    // end the tick.
    first.during = [] { throw std::runtime_error("boom"); };
    loop.InternalTick();
    loop.InternalTick();
    EXPECT_EQ(second.updates, 2);
    EXPECT_TRUE(capture.Contains("WHOOPS, boom"));
}

TEST(TickLoop, AnObjectDeletedDuringATickIsNotUpdatedAgain) {
    TickLoop loop;
    Counter killer(loop), victim(loop);
    // The killer runs first and calls Delete in both ticks, and the test calls it once more below.
    // OnDelete must still run only once, and the victim must miss even its turn in the first tick.
    killer.during = [&] { victim.Delete(); };
    loop.InternalTick();
    loop.InternalTick();
    EXPECT_EQ(victim.updates, 0);
    EXPECT_EQ(victim.deletes, 1);
    victim.Delete();
    EXPECT_EQ(victim.deletes, 1);
    EXPECT_EQ(loop.ObjectCount(), 1u);
}

TEST(TickLoop, TheUpdaterThreadRunsUntilStopped) {
    TickLoop loop;
    Counter counter(loop);
    loop.StartUpdater();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (counter.updates < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    loop.StopUpdater();
    EXPECT_GE(counter.updates, 3);
}

TEST(LoggerContext, LogsBeforeAnyLoggerIsInstalledAndWithLevelPrefixes) {
    {
        log::Capture capture;
        LoggerContext::getMainLogger().Generic("early");
        EXPECT_TRUE(capture.Contains("[GENERIC]: early"));
    }
    struct Recorder : LoggerContext {
        std::vector<std::pair<std::string, bool>> lines;
        // Generic, Warning and Error all end up here, with the prefix already added. Error arrives
        // bold without being asked to.
        void Log(const std::string& log, LogColor, bool bold) override {
            lines.emplace_back(log, bold);
        }
    };
    auto recorder = std::make_shared<Recorder>();
    LoggerContext::setMainLogger(recorder);
    LoggerContext::getMainLogger().Generic("a");
    LoggerContext::getMainLogger().Warning("b", true);
    LoggerContext::getMainLogger().Error("c");
    // Uninstalls the recorder so that later tests do not log into it. The local shared pointer
    // keeps its lines readable.
    LoggerContext::setMainLogger(nullptr);
    ASSERT_EQ(recorder->lines.size(), 3u);
    EXPECT_EQ(recorder->lines[0], (std::pair<std::string, bool>{"[GENERIC]: a", false}));
    EXPECT_EQ(recorder->lines[1], (std::pair<std::string, bool>{"[WARNING]: b", true}));
    EXPECT_EQ(recorder->lines[2], (std::pair<std::string, bool>{"[ERROR]: c", true}));
}

TEST(IDGenerator, CountsFromItsLastId) {
    sharing::IDGenerator ids;
    EXPECT_EQ(ids.GenerateID(), 0);
    EXPECT_EQ(ids.GenerateID(), 1);
    EXPECT_EQ(ids.GenerateID(), 2);
}

}  // namespace
}  // namespace apo::sockets
