#pragma once
// Shared set-up for the flight tests: the stock content (parts, designs, solar system) and a small
// catalogue of our own for exact drag and force cases. Each flight world keeps its own state and
// rules, so nothing needs restoring between tests.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "design/build_save.h"
#include "design/module_values.h"
#include "design/part_catalogue.h"
#include "flight/flight_world.h"
#include "orbits/solar_system.h"
#include "parts/flight_modules.h"
#include "parts/part_database.h"

namespace apo::parts::test {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const PartDatabase& StockParts() {
    static const std::unique_ptr<PartDatabase> db = [] {
        RegisterFlightModules();
        std::string error;
        auto d = PartDatabase::LoadContent(APOAPSIS_CONTENT_DIR, &error);
        if (!d) throw std::runtime_error("stock parts: " + error);
        return d;
    }();
    return *db;
}

// A fresh copy each time, so a test may change a body.
inline std::unique_ptr<orbits::SolarSystem> StockSystem() {
    std::string error;
    auto s =
        orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(APOAPSIS_CONTENT_DIR), &error);
    if (!s) throw std::runtime_error("solar system: " + error);
    return s;
}

inline design::BuildSave StockDesign(const std::string& name) {
    std::string error;
    auto d = design::BuildSave::Parse(
        ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/" + name), &error);
    if (!d) throw std::runtime_error(name + ": " + error);
    return *d;
}

inline design::BuildSave Design(std::vector<design::BuildSave::PlacedPartSave> parts) {
    design::BuildSave d;
    d.saveName = "test";
    d.parts = std::move(parts);
    return d;
}

// Ball: 1 t, 1 m wide with top and bottom surfaces and one point drag surface of 2 m^2, all
// with multiplier 1.5, a round collider; no control.
// Flat: 0.5 t, 2 m wide with drag only on its top and bottom, multiplier 3.
// Probe: control with a 10 kN wheel. Core: 2 t with no drag surface at all. Puff: a 1 t block that
// separates upwards with 20 kN.
inline const char* kFlightCatalogue = R"({"parts": [
 {"name": "Ball", "kind": "structural", "areas": [{"start": [-0.5, 0], "size": [1, 1]}],
  "attachmentSurfaces": [{"start": [-0.5, 1], "size": [1, 0]}, {"start": [-0.5, 0], "size": [1, 0]}],
  "centerOfRotation": [0, 0.5], "dragMultiplier": 1.5, "dragSurfaces": [{"point": true, "size": 2}],
  "template": {"mass": 1, "centerOfMass": [0, 0.5], "centerOfDrag": [0, 0.5],
               "colliders": [{"type": "circle", "center": [0, 0.5], "radius": 0.5}]}},
 {"name": "Flat", "kind": "structural", "areas": [{"start": [-1, 0], "size": [2, 0.5]}],
  "centerOfRotation": [0, 0.25], "dragMultiplier": 3,
  "attachmentSurfaces": [{"start": [-1, 0.5], "size": [2, 0]}, {"start": [-1, 0], "size": [2, 0]}],
  "template": {"mass": 0.5, "centerOfMass": [0, 0.25], "centerOfDrag": [0, 0.25]}},
 {"name": "Probe", "kind": "probe", "areas": [{"start": [-0.5, 0], "size": [1, 1]}],
  "attachmentSurfaces": [{"start": [-0.5, 1], "size": [1, 0]}, {"start": [-0.5, 0], "size": [1, 0]}],
  "template": {"mass": 1, "centerOfMass": [0, 0.5],
               "modules": [{"type": "ControlModule"}, {"type": "TorqueModule", "torque": 10}]}},
 {"name": "Core", "kind": "structural", "areas": [{"start": [-0.5, 0], "size": [1, 1]}],
  "template": {"mass": 2, "centerOfMass": [0, 0.5]}},
 {"name": "Puff", "kind": "separator", "areas": [{"start": [-0.5, 0], "size": [1, 0.5]}],
  "attachmentSurfaces": [{"start": [-0.5, 0.5], "size": [1, 0]}, {"start": [-0.5, 0], "size": [1, 0]}],
  "template": {"mass": 1, "centerOfMass": [0, 0.25],
               "modules": [{"type": "SeparatorModule", "separationForce": [0, 20],
                            "onSeparate": [{"component": 0, "method": "SeparateSurface", "argument": 0}]}]}}
]})";

inline const PartDatabase& FlightParts() {
    static const std::unique_ptr<PartDatabase> db = [] {
        RegisterFlightModules();
        std::string error;
        auto catalogue = design::PartCatalogue::FromJson(json::Json::parse(kFlightCatalogue),
                                                         "flight test", &error);
        if (!catalogue) throw std::runtime_error("flight test catalogue: " + error);
        return std::make_unique<PartDatabase>(std::move(catalogue));
    }();
    return *db;
}

// Launches a design and returns the world, failing the test when it does not launch.
inline std::unique_ptr<FlightWorld> LaunchOrFail(const orbits::SolarSystem& system,
                                                 const PartDatabase& db,
                                                 const design::BuildSave& design) {
    auto world = std::make_unique<FlightWorld>(system, db);
    std::string error;
    if (!world->Launch(design, &error)) ADD_FAILURE() << "launch: " << error;
    return world;
}

}  // namespace apo::parts::test
