#pragma once
// The seam between the frame loop and the rigid-body world: the loop calls Step once per fixed
// step, after every FixedUpdate of that step. The physics layer implements it.

namespace apo::engine {

class PhysicsHook {
  public:
    virtual ~PhysicsHook() = default;
    virtual void Step(float dt) = 0;
};

}  // namespace apo::engine
