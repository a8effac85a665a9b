#pragma once
// Work handed to the interface thread: any thread posts, the interface thread runs what was
// posted once per frame. Calls from one posting thread run in the order they were posted.

#include <deque>
#include <functional>
#include <mutex>

namespace apo::threads {

class InterfaceQueue {
  public:
    using Task = std::function<void()>;

    // Safe from any thread; returns at once. An empty task is ignored.
    void Post(Task task);
    // Called on the interface thread once per frame: runs every task posted before this call,
    // in posting order. Tasks posted while it runs wait for the next call, so a task that posts
    // again cannot hold up the frame. A task that throws is logged and the others still run.
    // Returns the number of tasks run.
    size_t RunPending();
    size_t PendingCount() const;

  private:
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
};

}  // namespace apo::threads
