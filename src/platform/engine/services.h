#pragma once
// Typed look-up of the application's services (input, draw list, window, data directory, ...)
// for scene code, so the engine core does not depend on the layers that provide them.

#include <typeindex>
#include <unordered_map>

namespace apo::engine {

class Services {
  public:
    template <typename T>
    void Set(T* service) {
        entries_[std::type_index(typeid(T))] = service;
    }
    // nullptr when the application provides no such service (e.g. no window in the sim tool).
    template <typename T>
    T* Get() const {
        auto it = entries_.find(std::type_index(typeid(T)));
        return it == entries_.end() ? nullptr : static_cast<T*>(it->second);
    }

  private:
    std::unordered_map<std::type_index, void*> entries_;
};

}  // namespace apo::engine
