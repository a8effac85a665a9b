/*
 * Routes work either to a registered interface queue or to a shared two-thread pool, dropping
 * empty functions.
 */
#include "sharing/sockets/sync_context.h"

#include <atomic>

#include "platform/threads/thread_pool.h"

namespace apo::sockets {

namespace {

std::atomic<threads::InterfaceQueue*>& Queue() {
    static std::atomic<threads::InterfaceQueue*> queue{nullptr};
    return queue;
}

threads::ThreadPool& Pool() {
    static threads::ThreadPool pool(2);
    return pool;
}

}  // namespace

void SyncContext::SetContext(threads::InterfaceQueue* queue) {
    // Only the pointer is kept, so the queue must outlive its registration.
    Queue() = queue;
}

threads::InterfaceQueue* SyncContext::Context() {
    return Queue();
}

void SyncContext::RunOnUI(std::function<void()> toDo) {
    if (!toDo) return;
    if (auto* queue = Queue().load()) {
        queue->Post(std::move(toDo));
    } else {
        // With two pool threads, tasks may overlap or finish out of order.
        Pool().Run(std::move(toDo));
    }
}

void SyncContext::Sepperate(std::function<void()> toDo) {
    if (toDo) Pool().Run(std::move(toDo));
}

}  // namespace apo::sockets
