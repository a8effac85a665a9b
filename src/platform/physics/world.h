#pragma once
// The physics world. The engine loop calls Step once per fixed step (0.02 s).
//
// The engine moves a body at most 2 m per solver step and clips its velocity to that. A step is
// therefore cut into sub-steps short enough for the fastest body, so scene speeds far beyond
// 100 m/s pass unchanged. Forces applied before Step act over the whole step.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/body.h"
#include "platform/physics/contact.h"

class b2World;

namespace apo::physics {

class World {
  public:
    explicit World(Vec2 gravity = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Body* CreateBody(Body::Type type, Vec2 position = {}, float angleDeg = 0);
    // Removes the body and its fixtures. Safe inside a contact handler (deferred).
    void DestroyBody(Body* body);
    std::size_t BodyCount() const { return bodies_.size(); }

    void Step(float dt);
    // Sub-steps the last Step used.
    int LastSubSteps() const { return lastSubSteps_; }

    using ContactHandler = std::function<void(const Contact&)>;
    void SetContactHandler(ContactHandler handler) { contactHandler_ = std::move(handler); }

    // Closest fixture hit between two points whose category meets mask; sensors are skipped.
    std::optional<RayHit> RayCast(Vec2 from, Vec2 to, std::uint16_t mask = 0xFFFF) const;

    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);

    // Longest move per sub-step (metres); the engine's own cap is 2.
    static constexpr float kSubStepTravel = 1.0f;
    static constexpr int kMaxSubSteps = 4096;

  private:
    friend class Body;
    class Listener;
    int SubStepsFor(float dt) const;
    void Deliver();
    void FinishDeferred();

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<std::unique_ptr<Body>> bodies_;
    std::vector<Contact> pending_;
    ContactHandler contactHandler_;
    bool delivering_ = false;
    std::vector<Body*> deadBodies_;
    std::vector<Fixture*> deadFixtures_;
    int lastSubSteps_ = 0;
};

}  // namespace apo::physics
