#pragma once
// One collider attached to a body. A concave polygon becomes several engine shapes behind one
// fixture, so callers always see one fixture per collider they added.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/collider.h"

class b2Fixture;
class b2Shape;

namespace apo::physics {

class Body;

class Fixture {
  public:
    ~Fixture();
    Body& GetBody() const { return *body_; }
    const Collider& GetCollider() const { return collider_; }
    void* UserData() const { return collider_.userData; }
    std::uint32_t UserKind() const { return collider_.userKind; }
    std::uint16_t Category() const { return collider_.category; }
    std::uint16_t Mask() const { return collider_.mask; }
    void SetFilter(std::uint16_t category, std::uint16_t mask);
    void SetSensor(bool sensor);
    // The shape's area, its centroid in the body frame and its polar second moment of area
    // about the body origin (m^4): what a uniform density makes of mass, centre and inertia.
    struct AreaMoments {
        float area = 0;
        Vec2 centroid;
        float secondMoment = 0;
    };
    AreaMoments ComputeAreaMoments() const;

    // False once removed while contacts were being delivered (it goes away right after).
    bool Alive() const { return alive_; }

  private:
    friend class Body;
    friend class World;
    Fixture(Body* body, Collider collider);

    Body* body_;
    Collider collider_;
    // The engine shapes, kept while the body is out of the broad phase (see World).
    std::vector<std::unique_ptr<b2Shape>> geometry_;
    // Their engine fixtures; empty while the body or this collider is parked.
    std::vector<b2Fixture*> shapes_;
    // The shapes' bounds in the body frame, for telling which colliders something can reach.
    Vec2 boxCenter_, boxHalf_;
    int clearSteps_ = 0;  // steps in a row with nothing in reach of this collider
    bool alive_ = true;
};

}  // namespace apo::physics
