#pragma once
// What one flight shares between its vessels, their modules and the scene that shows it: the
// floating origin and moving frame, time warp, the main and selected vessel, the loaded body and
// the main vessel's height readouts, and the rules the player chose. The flight world owns one
// and hands it to its fleet; nothing process-wide holds any of it.
//
// Global coordinates are doubles relative to the loaded body's centre:
// scene position = global - positionOffset, scene velocity = global - velocityOffset.

#include <cstdint>

#include "orbits/double3.h"
#include "parts/kept_records.h"
#include "platform/engine/vector.h"

namespace apo::orbits {
class CelestialBodyData;
}

namespace apo::parts {

class Vessel;

// The player's cheats, read from the settings when a flight scene starts.
struct FlightRules {
    bool infiniteFuel = false;
    bool noDrag = false;
    bool unbreakableParts = false;
    bool noGravity = false;
};

struct FlightState {
    orbits::Double3 positionOffset;
    orbits::Double3 velocityOffset;
    bool timeWarping = false;
    Vessel* mainVessel = nullptr;
    Vessel* selectedVessel = nullptr;
    const orbits::CelestialBodyData* loadedPlanet = nullptr;
    // Seconds since the flight scene started, counted in whole physics steps.
    double sceneTime = 0;
    // The main vessel above the body's radius, above the ground under it, and the angle
    // (degrees) of its position around the body; updated every frame.
    double mainVesselHeight = 0;
    double mainVesselTerrainHeight = 0;
    float mainVesselAngleToPlanet = 0;
    FlightRules rules;
    // Hands out the ids of one connectivity walk over parts (each walk takes a fresh one).
    int connectionCheckId = 0;
    // What the loaded save held that this build could not rebuild, written back on saving.
    KeptRecords kept;
};

// A scene vector as a global one's x and y (z = 0).
inline orbits::Double3 ToDouble(engine::Vec2 v) {
    return {double(v.x), double(v.y), 0};
}

// Shape category of the ground, for masks and ray casts.
inline constexpr std::uint16_t kGroundCategory = 0x4000;

}  // namespace apo::parts
