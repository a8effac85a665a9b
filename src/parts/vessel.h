#pragma once
// A craft in the flight scene: one rigid body and its parts. This is the physics side; states
// on rails, orbits and milestones build on it.

#include <string>
#include <vector>

#include "parts/build_bridge.h"
#include "parts/parts_manager.h"

namespace apo::parts {

class Fleet;

class Vessel {
  public:
    struct Throttle {
        bool throttleOn = false;
        float throttleRaw = 0;
    };

    // A rigid motion: the velocity of every point of a body (metres, degrees).
    struct Motion {
        Vec2 velocity;
        float angularVelocityDeg = 0;
        Vec2 center;
        Vec2 VelocityAt(Vec2 point) const;
        static Motion Of(const physics::Body& body);
    };

    Fleet* fleet = nullptr;
    bool controlAuthority = false;
    PartsManager partsManager;
    Throttle throttle;
    std::vector<std::string> vesselAchievements;
    std::string name;

    explicit Vessel(Fleet* fleet);
    ~Vessel();

    physics::Body* Body() const { return partsManager.rb2d; }
    int& ConnectionCounter();

    // The root part is gone: every part becomes a new vessel with its point velocity.
    void DisasembleVessel();
    // Takes the other vessel's parts; momentum and angular momentum are kept.
    void MergeVessel(Vessel* other);
    void DestroyVessel();
};

}  // namespace apo::parts
