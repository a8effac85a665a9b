#pragma once
// Base of everything a scene owns (nodes and components). Each object carries a liveness record
// shared with its weak handles, so a handle can tell that its object is gone.

#include <memory>
#include <string>

namespace apo::engine {

class Object {
  public:
    struct Liveness {
        Object* object = nullptr;
    };

    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False from the moment the object is destroyed (its memory lives until the end of the frame).
    bool Alive() const { return liveness_->object != nullptr; }
    const std::shared_ptr<Liveness>& LivenessRecord() const { return liveness_; }

  protected:
    friend class Scene;
    // Marks the object destroyed: every handle to it reads none from now on.
    void MarkDestroyed() { liveness_->object = nullptr; }

  private:
    std::shared_ptr<Liveness> liveness_;
};

}  // namespace apo::engine
