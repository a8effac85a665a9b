#pragma once
// A rigid body. Units: metres, seconds, tonnes, kN; angles in degrees and angular velocity in
// degrees per second (the game's convention for body rotations).
//
// Mass is the owner's: SetMassData fixes mass and centre of mass, and the body keeps them
// through every fixture or type change (the engine would otherwise recompute them from shape
// densities). The rotational inertia follows from the colliders' areas scaled to that mass.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/fixture.h"
#include "platform/physics/vec2.h"

class b2Body;

namespace apo::physics {

class World;

class Body {
  public:
    enum class Type { Static, Kinematic, Dynamic };

    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    World& GetWorld() const { return *world_; }

    // Adds a collider; nullptr (and a logged reason) when its geometry is unusable.
    Fixture* AddCollider(const Collider& collider);
    void RemoveCollider(Fixture* fixture);
    const std::vector<std::unique_ptr<Fixture>>& Fixtures() const { return fixtures_; }

    Type GetType() const;
    void SetType(Type type);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    Vec2 Position() const;
    float AngleDeg() const;
    void SetTransform(Vec2 position, float angleDeg);

    Vec2 LinearVelocity() const;
    void SetLinearVelocity(Vec2 velocity);
    float AngularVelocityDeg() const;
    void SetAngularVelocityDeg(float degreesPerSecond);

    // Mass (tonnes) and centre of mass in the body frame. A mass that is not a positive finite
    // number is refused (logged) and the previous mass kept.
    void SetMassData(float mass, Vec2 localCenter);
    // Rotational inertia about the centre of mass in t·m², overriding the area-based one.
    void SetInertia(float inertia);
    float Mass() const;
    Vec2 LocalCenter() const;
    Vec2 WorldCenter() const;
    float Inertia() const;  // about the centre of mass

    // While held, fixture changes skip the mass and reach updates; releasing applies them once.
    // For rebuilding many colliders at a time.
    void HoldMassUpdates(bool hold);

    Vec2 LocalToWorld(Vec2 local) const;
    Vec2 WorldToLocal(Vec2 world) const;
    Vec2 PointVelocity(Vec2 worldPoint) const;

    void ApplyForce(Vec2 force, Vec2 worldPoint);
    void ApplyForceToCenter(Vec2 force);
    void ApplyTorque(float torque);  // kN·m

    // True while the world keeps this body's colliders out of the engine's broad phase because
    // nothing can reach them within the coming step (see World::Step).
    bool Parked() const { return parked_; }
    // Colliders out of the broad phase now: all of them while parked; those another craft
    // beside this one cannot reach while it is near; those held by a shape hold.
    std::size_t ParkedColliders() const;

    void* userData = nullptr;

  private:
    friend class World;
    friend class Fixture;
    Body(World* world, b2Body* body) : world_(world), body_(body) {}
    void ApplyOwnMass();
    void DestroyShapes(Fixture& fixture);
    void CreateShapes(Fixture& fixture);
    // Takes every collider out of the broad phase, or puts them back; mass and motion stay.
    void Park();
    void Unpark();
    // The same for some colliders while the body stays in.
    void ParkColliders(const std::vector<Fixture*>& fixtures);
    void UnparkCollider(Fixture& fixture);
    void UpdateReach();

    World* world_;
    b2Body* body_;
    std::vector<std::unique_ptr<Fixture>> fixtures_;
    float mass_ = 1;
    Vec2 localCenter_;
    std::optional<float> inertia_;
    bool holdMass_ = false;
    bool parked_ = false;
    bool someParked_ = false;  // some colliders out while the body is in
    int clearSteps_ = 0;       // steps in a row with nothing in reach
    // A circle in the body frame holding every collider, and their filter bits together.
    Vec2 reachCenter_;
    float reach_ = 0;
    std::uint16_t categories_ = 0, masks_ = 0;
};

}  // namespace apo::physics
