// A save holding many copies of one vessel on one spot: loading moves them apart along the
// ground, each at its own height, so they do not all collide at once; a craft merely standing
// next to another keeps its place.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "flight/flight_fixture.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/json/json.h"
#include "platform/physics/body.h"
#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using orbits::Double3;
using GameSave = GameSaving::GameSave;

double Distance2d(const Double3& a, const Double3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(StackedLoad, CopiesOnOneSpotAreMovedApartAndANeighbourStays) {
    auto system = parts::test::StockSystem();
    int phase = 0;
    float camDistance = 23;
    auto sceneOf = [&](parts::FlightWorld& w) {
        GameSaving::Scene s;
        s.world = &w;
        s.timewarpPhase = &phase;
        s.cameraDistanceGame = &camDistance;
        return s;
    };
    json::Json save;
    {
        auto world = parts::test::LaunchOrFail(*system, parts::test::StockParts(),
                                               parts::test::StockDesign("hopper.json"));
        save = json::Json::parse(GameSaving::GetGameSaveData(sceneOf(*world), "s").ToJsonString());
    }
    const json::Json one = save["vessels"][0];
    const Double3 spot{one["globalPosition"]["x"], one["globalPosition"]["y"], 0};
    constexpr int kCopies = 60;
    for (int i = 1; i < kCopies; ++i) save["vessels"].push_back(one);
    // A neighbour 15 m along the ground from the spot: touching nothing.
    json::Json neighbour = one;
    const double turn = 15 / spot.magnitude2d();
    neighbour["globalPosition"]["x"] = spot.x * std::cos(turn) - spot.y * std::sin(turn);
    neighbour["globalPosition"]["y"] = spot.x * std::sin(turn) + spot.y * std::cos(turn);
    save["vessels"].insert(save["vessels"].begin(), neighbour);
    save["mainVesselId"] = 1;

    parts::FlightWorld world(*system, parts::test::StockParts());
    ASSERT_TRUE(GameSaving::LoadGame(sceneOf(world), *GameSave::FromJson(save)));
    const auto flights = world.Flights();
    ASSERT_EQ(flights.size(), std::size_t(kCopies + 1));
    std::vector<Double3> at;
    for (parts::VesselFlight* f : flights) at.push_back(f->GetGlobalPosition());
    int onSpot = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Moved round the centre: every one keeps its height.
        EXPECT_NEAR(at[i].magnitude2d(), spot.magnitude2d(), 0.05);
        if (Distance2d(at[i], spot) < 0.05) ++onSpot;
        for (std::size_t j = 0; j < i; ++j) EXPECT_GT(Distance2d(at[i], at[j]), 2.0);
    }
    EXPECT_EQ(onSpot, 1) << "the main vessel keeps the spot";
    bool neighbourStays = false;
    const Double3 n{neighbour["globalPosition"]["x"], neighbour["globalPosition"]["y"], 0};
    for (const Double3& p : at) neighbourStays = neighbourStays || Distance2d(p, n) < 0.05;
    EXPECT_TRUE(neighbourStays);

    // And they fly on without piling into one another.
    for (int i = 0; i < 20; ++i) world.Step();
    for (parts::VesselFlight* f : world.Flights())
        EXPECT_LT(f->GetVessel().Body()->LinearVelocity().Length(), 5.0f);
}

}  // namespace
}  // namespace apo::saving
