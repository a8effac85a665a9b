#pragma once
// What the flight and save benchmarks both fly: the stock parts and bodies, and rows of engine
// columns of any size.

#include <memory>
#include <stdexcept>
#include <string>

#include "design/build_save.h"
#include "orbits/solar_system.h"
#include "parts/flight_modules.h"
#include "parts/part_database.h"

namespace apo::bench {

// Columns of EngineLifter + tanks + a probe on top, joined side by side when gap is 0.
inline design::BuildSave Columns(int columns, int tanks, float gap) {
    design::BuildSave d;
    d.saveName = "bench";
    for (int c = 0; c < columns; ++c) {
        const float x = float(c) * (2 + gap);
        d.parts.push_back({"EngineLifter", {x, 0}, {}});
        for (int t = 0; t < tanks; ++t) d.parts.push_back({"TankSmall", {x, 1.5f + float(t)}, {}});
        d.parts.push_back({"ProbeCore", {x, 1.5f + float(tanks)}, {}});
    }
    return d;
}

struct Content {
    std::unique_ptr<parts::PartDatabase> parts;
    std::unique_ptr<orbits::SolarSystem> system;
    Content() {
        parts::RegisterFlightModules();
        std::string error;
        parts = parts::PartDatabase::LoadContent(APOAPSIS_CONTENT_DIR, &error);
        system = orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(APOAPSIS_CONTENT_DIR),
                                               &error);
        if (!parts || !system) throw std::runtime_error("content: " + error);
    }
};

}  // namespace apo::bench
