/*
 * Checks that tasks posted from several threads run on the thread that calls RunPending, in the
 * order each poster gave them and without loss. One test thread plays the interface: Post only
 * stores work, and a RunPending call stands for one frame and returns how many tasks it ran. The
 * other tests pin down what a frame does with work posted while it runs, and with tasks that throw
 * or are empty.
 */
#include "platform/threads/interface_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/log/log_capture.h"

namespace apo::threads {
namespace {

TEST(InterfaceQueueTest, ManyPostersKeepTheirOwnOrderAndNothingIsLost) {
    constexpr int kPosters = 8;
    constexpr int kPerPoster = 4000;
    InterfaceQueue queue;
    // Written only by tasks, which run on this (the interface) thread.
    std::vector<std::vector<int>> seen(kPosters);
    std::thread::id interfaceThread = std::this_thread::get_id();
    std::atomic<bool> offThread{false};

    // Raised after a poster's last Post. The loop below reads it before PendingCount, so once it
    // shows all eight, an empty queue stays empty.
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPerPoster; ++i) {
                queue.Post([&, p, i] {
                    if (std::this_thread::get_id() != interfaceThread) offThread = true;
                    seen[p].push_back(i);
                });
            }
            ++finished;
        });
    }
    // Frames run while the posters are still posting.
    size_t ran = 0;
    while (finished < kPosters || queue.PendingCount() > 0) ran += queue.RunPending();
    for (auto& t : posters) t.join();
    ran += queue.RunPending();

    EXPECT_EQ(ran, size_t(kPosters * kPerPoster));
    EXPECT_FALSE(offThread);
    for (int p = 0; p < kPosters; ++p) {
        ASSERT_EQ(seen[p].size(), size_t(kPerPoster)) << p;
        for (int i = 0; i < kPerPoster; ++i) ASSERT_EQ(seen[p][i], i) << "poster " << p;
    }
}

TEST(InterfaceQueueTest, WorkPostedDuringAFrameWaitsForTheNextFrame) {
    InterfaceQueue queue;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        queue.Post(again);
    };
    queue.Post(again);
    // The task posts itself again on each run, so a frame that drained the queue until empty would
    // never return.
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(queue.PendingCount(), 1u);
}

TEST(InterfaceQueueTest, AThrowingTaskIsLoggedAndTheRestRun) {
    InterfaceQueue queue;
    log::Capture capture;
    std::vector<int> order;
    queue.Post([&] { order.push_back(1); });
    queue.Post([] { throw std::runtime_error("boom"); });
    queue.Post([] { throw 42; });
    queue.Post({});
    queue.Post([&] { order.push_back(2); });
    // Five were posted: the two that throw count as run, the empty one does not.
    EXPECT_EQ(queue.RunPending(), 4u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_NE(capture.lines[0].find("boom"), std::string::npos);
}

}  // namespace
}  // namespace apo::threads
