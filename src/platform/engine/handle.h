#pragma once
// Weak reference to a scene object: reads as none once the object is destroyed, so game code can
// hold on to things another part of the game may remove.

#include <memory>

#include "platform/engine/object.h"

namespace apo::engine {

template <typename T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {  // NOLINT: implicit on purpose, like a pointer
        if (object != nullptr && object->Alive()) liveness_ = object->LivenessRecord();
    }
    template <typename U>
    Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}

    T* Get() const {
        if (!liveness_ || liveness_->object == nullptr) return nullptr;
        return static_cast<T*>(liveness_->object);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

    void Reset() { liveness_.reset(); }

  private:
    std::shared_ptr<Object::Liveness> liveness_;
};

}  // namespace apo::engine
