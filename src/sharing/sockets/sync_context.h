#pragma once
// Hand-off between threads: RunOnUI posts work to the interface thread's queue (the host sets
// it once, from that thread, and runs the queue every frame); Sepperate runs work on a pool
// thread. Before the host has set a queue, posted work runs on a pool thread.

#include <functional>
#include <tuple>
#include <utility>

#include "platform/threads/interface_queue.h"

namespace apo::sockets {

class SyncContext {
  public:
    static void SetContext(threads::InterfaceQueue* queue);
    static threads::InterfaceQueue* Context();
    static void RunOnUI(std::function<void()> toDo);
    template <typename Fn, typename... Args>
    static void RunOnUI(Fn toDo, Args... args) {
        RunOnUI(std::function<void()>(
            [toDo = std::move(toDo), tuple = std::make_tuple(std::move(args)...)]() mutable {
                std::apply(toDo, tuple);
            }));
    }
    static void Sepperate(std::function<void()> toDo);
};

}  // namespace apo::sockets
