#pragma once
// A craft in the flight scene: one rigid body and its parts. This is the physics side; states
// on rails, orbits and milestones build on it.

#include <string>
#include <vector>

#include "parts/build_bridge.h"
#include "parts/parts_manager.h"
#include "platform/json/json.h"

namespace apo::parts {

class Fleet;

class Vessel {
  public:
    // The throttle record: lever on or off, its position 0..1 (throttleRaw) and the effective
    // throttle raw ^ 1.6 that engines use. A new record is made for every change.
    struct Throttle {
        bool throttleOn = false;
        float throttle = 0;
        float throttleRaw = 0;

        Throttle() = default;
        Throttle(bool throttleOn, float throttleRaw);
        // {"throttleOn", "throttle", "throttleRaw"} in that order.
        json::Json ToJson() const;
        // Members by name; the effective throttle is worked out again from the lever.
        static Throttle FromJson(const json::Json& j);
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
    // The player's RCS switch: thrusters fire only while it is on.
    bool RCS = false;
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
