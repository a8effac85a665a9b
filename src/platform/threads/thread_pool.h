#pragma once
// A fixed set of worker threads for blocking work (connecting, fetching a document) that must
// not stall the interface thread. Results come back through a future, or are handed to the
// interface thread through its queue.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/threads/interface_queue.h"

namespace apo::threads {

class ThreadPool {
  public:
    // threadCount 0 picks one per core, at least 2 and at most 8.
    explicit ThreadPool(unsigned threadCount = 0);
    // Runs what is already queued, then joins the workers.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Fire and forget; an exception from the task is logged.
    void Run(std::function<void()> task);

    // The task's result (or its exception) arrives in the future.
    template <typename Fn>
    auto Submit(Fn&& fn) -> std::future<std::invoke_result_t<std::decay_t<Fn>>> {
        using Result = std::invoke_result_t<std::decay_t<Fn>>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Fn>(fn));
        auto future = task->get_future();
        Enqueue([task] { (*task)(); });
        return future;
    }

    // Runs work on a worker, then posts done(result) to the interface thread. If work throws,
    // failed(message) is posted instead (logged when no failed handler is given).
    template <typename Work, typename Done>
    void SubmitThen(Work work, InterfaceQueue& queue, Done done,
                    std::function<void(const std::string&)> failed = {}) {
        Enqueue([work = std::move(work), done = std::move(done), failed = std::move(failed),
                 &queue]() mutable {
            try {
                auto result = work();
                queue.Post([done = std::move(done), result = std::move(result)]() mutable {
                    done(std::move(result));
                });
            } catch (const std::exception& e) {
                PostFailure(queue, std::move(failed), e.what());
            } catch (...) {
                PostFailure(queue, std::move(failed), "unknown error");
            }
        });
    }

    unsigned ThreadCount() const { return static_cast<unsigned>(workers_.size()); }

  private:
    void Enqueue(std::function<void()> task);
    void WorkerLoop();
    static void PostFailure(InterfaceQueue& queue, std::function<void(const std::string&)> failed,
                            std::string message);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace apo::threads
