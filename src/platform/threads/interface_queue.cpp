/*
 * Collects tasks in a deque guarded by one mutex, and runs them in batches that are swapped out of
 * it.
 */
#include "platform/threads/interface_queue.h"

#include <exception>

#include "platform/log/log.h"

namespace apo::threads {

void InterfaceQueue::Post(Task task) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

size_t InterfaceQueue::RunPending() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        // The batch runs after the lock is released, so a task may call Post or PendingCount
        // without a deadlock.
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        try {
            task();
        } catch (const std::exception& e) {
            log::Error("Interface task failed: ", e.what());
        } catch (...) {
            log::Error("Interface task failed with an unknown error");
        }
    }
    return batch.size();
}

size_t InterfaceQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace apo::threads
