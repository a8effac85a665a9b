// The cost of handing work between threads: posting to the interface queue and running it once
// per frame, and a round trip through the pool back to the interface thread.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/threads/interface_queue.h"
#include "platform/threads/thread_pool.h"

namespace {

void BM_PostAndRunPerFrame(benchmark::State& state) {
    apo::threads::InterfaceQueue queue;
    long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) queue.Post([&sum, i] { sum += i; });
        benchmark::DoNotOptimize(queue.RunPending());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndRunPerFrame)->Arg(1)->Arg(100);

void BM_PostFromFourThreads(benchmark::State& state) {
    static apo::threads::InterfaceQueue queue;
    long n = 0;
    for (auto _ : state) {
        queue.Post([] {});
        // Thread 0 plays the interface thread, so the queue does not grow without end.
        if (state.thread_index() == 0 && ++n % 4096 == 0) queue.RunPending();
    }
    if (state.thread_index() == 0) queue.RunPending();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostFromFourThreads)->Threads(4);

void BM_PoolRoundTrip(benchmark::State& state) {
    apo::threads::ThreadPool pool(2);
    apo::threads::InterfaceQueue queue;
    for (auto _ : state) {
        std::atomic<bool> back{false};
        pool.SubmitThen([] { return 1; }, queue, [&](int) { back = true; });
        while (!back) queue.RunPending();
    }
}
BENCHMARK(BM_PoolRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
