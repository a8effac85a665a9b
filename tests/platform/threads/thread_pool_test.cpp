/*
 * Checks how work given to the pool reports back. Submit answers through a future, SubmitThen
 * posts a result or an error message to an InterfaceQueue, and Run gives nothing back. With
 * SubmitThen the work runs on a worker, but its callbacks wait until the interface thread calls
 * RunPending, so a caller must keep running the queue to see them. Destroying the pool finishes
 * the queued work first.
 */
#include "platform/threads/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

namespace apo::threads {
namespace {

using namespace std::chrono_literals;

TEST(ThreadPoolTest, ResultsAndErrorsComeBackThroughFutures) {
    ThreadPool pool(3);
    std::vector<std::future<long>> futures;
    for (long n = 0; n < 200; ++n) {
        futures.push_back(pool.Submit([n] {
            long sum = 0;
            for (long k = 1; k <= n; ++k) sum += k;
            return sum;
        }));
    }
    // Futures are read in the order of submission, whatever order the workers finish in; n = 199
    // gives 199 * 200 / 2 = 19900.
    for (long n = 0; n < 200; ++n) EXPECT_EQ(futures[n].get(), n * (n + 1) / 2);

    auto failing = pool.Submit([]() -> int { throw std::runtime_error("no route"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(ThreadPoolTest, WorkersRunAtTheSameTime) {
    // Four tasks that each wait for all four would never finish on fewer threads.
    constexpr int kTasks = 4;
    ThreadPool pool(kTasks);
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    std::vector<std::future<bool>> futures;
    for (int i = 0; i < kTasks; ++i) {
        futures.push_back(pool.Submit([&] {
            std::unique_lock lock(mutex);
            ++arrived;
            cv.notify_all();
            // Waiting releases the mutex, which lets the other tasks arrive. With too few workers
            // the time limit makes this return false, so the test fails and does not hang.
            return cv.wait_for(lock, 5s, [&] { return arrived == kTasks; });
        }));
    }
    for (auto& f : futures) EXPECT_TRUE(f.get());
}

TEST(ThreadPoolTest, ResultsAreHandedToTheInterfaceThread) {
    ThreadPool pool(2);
    InterfaceQueue queue;
    const auto interfaceThread = std::this_thread::get_id();
    std::vector<int> results;
    std::string failure;
    bool onInterfaceThread = true;
    std::atomic<int> workerCalls{0};
    for (int i = 0; i < 10; ++i) {
        pool.SubmitThen(
            [&, i] {
                ++workerCalls;
                if (std::this_thread::get_id() == interfaceThread) onInterfaceThread = false;
                return i * i;
            },
            queue,
            [&](int r) {
                if (std::this_thread::get_id() != interfaceThread) onInterfaceThread = false;
                results.push_back(r);
            });
    }
    // The work throws, so the result callback is passed over and the error callback gets the
    // exception's text.
    pool.SubmitThen([]() -> int { throw std::runtime_error("timed out"); }, queue, [](int) {},
                    [&](const std::string& message) { failure = message; });
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while ((results.size() < 10 || failure.empty()) &&
           std::chrono::steady_clock::now() < deadline) {
        queue.RunPending();
        std::this_thread::sleep_for(1ms);
    }
    // Two workers may finish in any order, so the results are sorted before they are compared.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49, 64, 81}));
    EXPECT_EQ(failure, "timed out");
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_EQ(workerCalls, 10);
}

TEST(ThreadPoolTest, DestructionRunsWhatWasQueued) {
    std::atomic<int> done{0};
    {
        ThreadPool pool(2);
        for (int i = 0; i < 100; ++i) {
            pool.Run([&] {
                std::this_thread::sleep_for(50us);
                ++done;
            });
        }
        // Run has no future to carry the exception, so the pool itself must catch it or the
        // process would end.
        pool.Run([] { throw std::runtime_error("logged, not fatal"); });
    }
    EXPECT_EQ(done, 100);
}

}  // namespace
}  // namespace apo::threads
