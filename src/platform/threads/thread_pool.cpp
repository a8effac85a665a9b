/*
 * Runs queued tasks on a fixed set of threads that share one deque, one mutex and one condition
 * variable. Enqueue adds at the back and wakes a worker; WorkerLoop takes from the front and runs
 * the task outside the lock. Destruction sets the stop flag, and workers leave once the deque is
 * empty.
 */
#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <exception>

#include "platform/log/log.h"

namespace apo::threads {

ThreadPool::ThreadPool(unsigned threadCount) {
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 2.
    if (threadCount == 0) threadCount = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    workers_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a worker about to wait cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ThreadPool::Run(std::function<void()> task) {
    if (!task) return;
    // An exception that left a worker's thread function would terminate the program.
    Enqueue([task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            log::Error("Background task failed: ", e.what());
        } catch (...) {
            log::Error("Background task failed with an unknown error");
        }
    });
}

void ThreadPool::Enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::WorkerLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, and nothing left to run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void ThreadPool::PostFailure(InterfaceQueue& queue, std::function<void(const std::string&)> failed,
                             std::string message) {
    if (!failed) {
        log::Error("Background task failed: ", message);
        return;
    }
    queue.Post([failed = std::move(failed), message = std::move(message)] { failed(message); });
}

}  // namespace apo::threads
