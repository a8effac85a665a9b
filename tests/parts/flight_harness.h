#pragma once
// A flight scene in miniature for the tests: a physics world without gravity, the flight's shared
// state and rules, a fleet, and a part database of the blocks in part_fixtures.h.

#include <memory>
#include <string>
#include <vector>

#include "design/build_save.h"
#include "part_fixtures.h"
#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/part_database.h"
#include "platform/physics/world.h"

namespace apo::parts::testing {

struct Placed {
    std::string name;
    float x = 0;
    float y = 0;
    design::Orientation orientation{};
};

inline design::BuildSave Design(const std::vector<Placed>& placed) {
    design::BuildSave save;
    save.saveName = "test";
    for (const Placed& p : placed)
        save.parts.emplace_back(p.name, engine::Vec2{p.x, p.y}, p.orientation);
    return save;
}

struct Flight {
    physics::World world;
    // Outlives the fleet; tests set the rules here (state.rules.infiniteFuel and so on).
    FlightState state;
    std::unique_ptr<PartDatabase> database;
    std::unique_ptr<Fleet> fleet;
    std::vector<Part*> parts;
    std::vector<Vessel*> vessels;

    explicit Flight(std::vector<std::unique_ptr<design::PartData>> definitions) {
        database = std::make_unique<PartDatabase>(std::move(definitions));
        fleet = std::make_unique<Fleet>(world, state);
        fleet->database = database.get();
    }
    ~Flight() { fleet.reset(); }

    // Builds the design where it stands (no launch positioning) and makes its vessels.
    void Launch(const std::vector<Placed>& placed) {
        parts = CreateRocket::CreateBuildParts({0, 0, 0}, Design(placed), *database, *fleet);
        vessels = fleet->CreateVesselsFromParts(parts, Vessel::Motion{}, {false, 0.65f}, {});
        if (!vessels.empty()) fleet->SetMainVessel(vessels.front());
    }
};

}  // namespace apo::parts::testing
