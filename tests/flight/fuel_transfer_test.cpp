// Fuel transfer between two tanks of the controlled craft: what leaves the source arrives in the
// destination at 0.5 units per second of game time, at 1x and on rails under warp; it ends with
// a message when a side runs out, and silently when a tank leaves the craft.

#include <gtest/gtest.h>

#include <algorithm>

#include "flight/fuel_transfer.h"
#include "flight/staging.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/resource_group.h"
#include "parts/resource_module.h"
#include "parts/vessel.h"

namespace apo::parts::test {
namespace {

// The stock orbiter: two medium tanks below its separator (one group, 4 units), a small one
// above it (its own group, 1 unit).
struct TransferWorld {
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    std::unique_ptr<FlightWorld> world =
        LaunchOrFail(*system, StockParts(), StockDesign("orbiter.json"));
    Fleet& fleet = world->GetFleet();
    ResourceModule* lower = nullptr;
    ResourceModule* upper = nullptr;

    TransferWorld() {
        for (Part* p : fleet.MainVessel()->partsManager.parts) {
            ResourceModule* tank = p->GetResourceModule();
            if (!tank || tank->resourceType != Resource::Type::Fuel) continue;
            if (tank->resourceSpace == 1) upper = tank;
            if (tank->resourceSpace == 2 && !lower) lower = tank;
        }
        if (!lower || !upper) ADD_FAILURE() << "the orbiter lacks its tanks";
    }
    double Total() const {
        return lower->resourceGroup->resourceAmount + upper->resourceGroup->resourceAmount;
    }
    // Taps the source, then the destination, as the player does.
    void Choose(ResourceModule* from, ResourceModule* to) {
        from->part->UsePart();
        to->part->UsePart();
    }
    long Said(const std::string& text) const {
        return std::count(world->messages.begin(), world->messages.end(), text);
    }
};

TEST(FuelTransfer, MovesWhatLeavesTheSourceAtHalfAUnitPerGameSecond) {
    struct Case {
        const char* name;
        double rate;     // 1: physics steps; above: on rails under warp
        double seconds;  // of real time; the small tank holds 1 unit
    };
    for (const Case c : {Case{"1x", 1, 1.0}, Case{"warp 5x", 5, 0.3}, Case{"warp 3x", 3, 0.5}}) {
        SCOPED_TRACE(c.name);
        TransferWorld t;
        if (!t.lower) return;
        t.lower->resourceGroup->TakeResource(3.5);  // room for 3.5 units below
        const double total = t.Total();
        const double source = t.upper->resourceGroup->resourceAmount;
        t.Choose(t.upper, t.lower);
        const double seconds = c.seconds;
        const double start = t.world->globalTime;
        if (c.rate == 1)
            for (int i = 0; i < int(seconds * 50 + 0.5); ++i) t.world->Step();
        else
            t.world->WarpFor(seconds, c.rate);
        const double moved = source - t.upper->resourceGroup->resourceAmount;
        // Game time passed: about seconds x rate (whole frames of one step each).
        const double gameSeconds = t.world->globalTime - start;
        EXPECT_NEAR(gameSeconds, seconds * c.rate, 0.02 * c.rate + 1e-9);
        EXPECT_NEAR(moved, kFuelTransferRate * gameSeconds, 1e-6);
        EXPECT_NEAR(t.Total(), total, 1e-6);
        EXPECT_NEAR(t.lower->resourceGroup->resourceAmount - 0.5, moved, 1e-6);
        EXPECT_EQ(t.Said("转移..."), 1) << "said once per transfer, not every step";
    }
}

TEST(FuelTransfer, EndsWithAMessageWhenTheSourceRunsDryOrTheDestinationFills) {
    {
        TransferWorld t;  // the small tank empties into the roomy lower group
        if (!t.lower) return;
        t.lower->resourceGroup->TakeResource(3.5);
        const double total = t.Total();
        t.Choose(t.upper, t.lower);
        for (int i = 0; i < 150; ++i) t.world->Step();  // 3 s would move 1.5 > 1 unit
        EXPECT_TRUE(t.upper->resourceGroup->empty);
        EXPECT_NEAR(t.Total(), total, 1e-6);
        EXPECT_EQ(t.Said("燃料输送完成"), 1);
        EXPECT_EQ(t.fleet.fuelTransfer.fromTank, nullptr);
    }
    {
        TransferWorld t;  // the lower group has room for 0.25 only
        if (!t.lower) return;
        t.lower->resourceGroup->TakeResource(0.25);
        const double total = t.Total();
        t.Choose(t.upper, t.lower);
        for (int i = 0; i < 100; ++i) t.world->Step();
        EXPECT_TRUE(t.lower->resourceGroup->full);
        EXPECT_NEAR(t.upper->resourceGroup->resourceAmount, 0.75, 1e-6);
        EXPECT_NEAR(t.Total(), total, 1e-6);
        EXPECT_EQ(t.Said("燃料输送完成"), 1);
    }
}

TEST(FuelTransfer, StopsSilentlyWhenATankLeavesTheCraft) {
    TransferWorld t;
    if (!t.lower) return;
    t.lower->resourceGroup->TakeResource(2);
    t.Choose(t.upper, t.lower);
    t.world->Step();
    Staging staging(*t.world);
    ASSERT_TRUE(staging.ActivateNextStage());
    t.world->messages.clear();
    const double below = t.lower->resourceGroup->resourceAmount;
    for (int i = 0; i < 10; ++i) t.world->Step();
    EXPECT_EQ(t.fleet.fuelTransfer.fromTank, nullptr);
    EXPECT_EQ(t.fleet.fuelTransfer.toTank, nullptr);
    EXPECT_EQ(t.Said("燃料输送完成"), 0);
    EXPECT_EQ(t.Said("转移..."), 0);
    EXPECT_NEAR(t.lower->resourceGroup->resourceAmount, below, 1e-6);
}

}  // namespace
}  // namespace apo::parts::test
