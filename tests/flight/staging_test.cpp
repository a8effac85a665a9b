// Separators and fairings: momentum across a separation, the parting speed the force gives,
// side separators handing their joints to their halves, and fairings shielding and releasing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "flight/drag.h"
#include "flight/staging.h"
#include "flight_fixture.h"
#include "parts/fairing_module.h"
#include "parts/fleet.h"
#include "parts/joint.h"
#include "parts/part.h"
#include "parts/separator_module.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

struct Momentum {
    double px = 0, py = 0, m = 0;
};

Momentum TotalMomentum(const FlightWorld& world) {
    Momentum p;
    for (const auto& v : world.GetFleet().Vessels()) {
        const physics::Body* b = v->Body();
        if (!b) continue;
        p.m += b->Mass();
        p.px += double(b->Mass()) * (b->LinearVelocity().x + world.State().velocityOffset.x);
        p.py += double(b->Mass()) * (b->LinearVelocity().y + world.State().velocityOffset.y);
    }
    return p;
}

Part* FindPart(const FlightWorld& world, const std::string& name) {
    for (const auto& v : world.GetFleet().Vessels())
        for (Part* p : v->partsManager.parts)
            if (p->Name() == name) return p;
    return nullptr;
}

TEST(Separation, ConservesMomentumAndPartsAtTheSpeedTheForceGives) {
    struct Case {
        const char* name;
        bool stock;
        design::BuildSave design;
        double force;  // kN
    };
    const Case cases[] = {
        {"test stack", false,
         Design({{"Ball", {0, 0}, {}}, {"Puff", {0, 1}, {}}, {"Probe", {0, 1.5f}, {}}}), 20},
        {"stock orbiter", true, StockDesign("orbiter.json"), 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto system = StockSystem();
        auto world = LaunchOrFail(*system, c.stock ? StockParts() : FlightParts(), c.design);
        world->State().rules.noGravity = true;
        world->State().rules.noDrag = true;
        ASSERT_EQ(world->GetFleet().Vessels().size(), 1u);
        Vessel* whole = world->GetFleet().Vessels().front().get();
        // Drifting sideways and up, clear of the ground.
        world->ReCenterOrigin({0, system->Find("Earth")->radius + 500, 0});
        world->PlaceBodyAt(*whole, {0, system->Find("Earth")->radius + 500, 0});
        whole->Body()->SetLinearVelocity({12, 7});
        world->Step();
        const Momentum before = TotalMomentum(*world);
        Staging staging(*world);
        ASSERT_TRUE(staging.ActivateNextStage());
        world->Step();
        ASSERT_EQ(world->GetFleet().Vessels().size(), 2u);
        const Momentum after = TotalMomentum(*world);
        const double scale = before.m * std::hypot(12.0, 7.0);
        EXPECT_NEAR(after.px, before.px, 1e-4 * scale);
        EXPECT_NEAR(after.py, before.py, 1e-4 * scale);
        EXPECT_NEAR(after.m, before.m, 1e-5 * before.m);

        const physics::Body* a = world->GetFleet().Vessels()[0]->Body();
        const physics::Body* b = world->GetFleet().Vessels()[1]->Body();
        const double expected = c.force * 0.02 * (1.0 / a->Mass() + 1.0 / b->Mass());
        const Vec2 dv = a->LinearVelocity() - b->LinearVelocity();
        EXPECT_NEAR(dv.Length(), expected, 0.01 * expected);
    }
}

TEST(Separation, ASeparatorWithNothingOnItsSurfaceCutsNothingAndPushesNothing) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, FlightParts(), Design({{"Puff", {0, 0}, {}}}));
    world->State().rules.noGravity = true;
    Part* puff = FindPart(*world, "Puff");
    ASSERT_NE(puff, nullptr);
    puff->UsePart();
    world->Step();
    EXPECT_EQ(world->GetFleet().Vessels().size(), 1u);
    EXPECT_EQ(puff->vessel->Body()->LinearVelocity().SqrLength(), 0);
    // A separator fires once.
    auto* sep = dynamic_cast<SeparatorModule*>(puff->modules.at(0).get());
    ASSERT_NE(sep, nullptr);
    EXPECT_TRUE(sep->separated.boolValue);
}

TEST(Separation, SideSeparatorHalvesTakeExactlyTheJointsOfItsTwoSides) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("moon_lander.json"));
    world->State().rules.noGravity = true;
    Part* side = FindPart(*world, "SeparatorSide");
    ASSERT_NE(side, nullptr);
    std::multiset<const Part*> onLeft, onRight;
    for (const auto& j : side->joints) {
        const int s = j->fromPart == side ? j->fromSurfaceIndex : j->toSurfaceIndex;
        (s == 0 ? onLeft : onRight).insert(j->Other(side));
    }
    ASSERT_FALSE(onLeft.empty() && onRight.empty());
    const std::size_t vesselsBefore = world->GetFleet().Vessels().size();
    side->UsePart();
    world->Step();
    Part* left = FindPart(*world, "SeparatorSideLeft");
    Part* right = FindPart(*world, "SeparatorSideRight");
    ASSERT_TRUE(left && right);
    auto others = [](const Part* p) {
        std::multiset<const Part*> s;
        for (const auto& j : p->joints) s.insert(j->Other(p));
        return s;
    };
    EXPECT_EQ(others(left), onLeft);
    EXPECT_EQ(others(right), onRight);
    EXPECT_GT(world->GetFleet().Vessels().size(), vesselsBefore);
}

TEST(Fairing, ShieldsWhatItHoldsUntilItOpens) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("satellite_launcher.json"));
    world->State().rules.noGravity = true;
    Part* fairing = FindPart(*world, "FairingPayload");
    ASSERT_NE(fairing, nullptr);
    Vessel* craft = fairing->vessel;
    std::vector<Part*> inside;
    for (Part* p : craft->partsManager.parts)
        if (p != fairing && InsideFairing(craft->partsManager, p->LocalCenterOfMass()))
            inside.push_back(p);
    ASSERT_FALSE(inside.empty());
    for (Part* p : inside) EXPECT_TRUE(CurrentDragSurfaces(*p).empty()) << p->Name();
    EXPECT_TRUE(CurrentDragSurfaces(*fairing).empty()) << "the fairing sits in its own areas";

    fairing->UsePart();
    world->Step();
    EXPECT_EQ(FindPart(*world, "FairingPayload"), nullptr);
    int halves = 0;
    for (const auto& v : world->GetFleet().Vessels())
        for (Part* p : v->partsManager.parts) halves += p->Name() == "FairingHalf";
    EXPECT_EQ(halves, 2);
    bool anyExposed = false;
    for (Part* p : inside) anyExposed |= !CurrentDragSurfaces(*p).empty();
    EXPECT_TRUE(anyExposed);
}

// The moon lander's boosters dropped while they still burn, as a player may do on the way up:
// the loose boosters overtake the core along its flanks and must part from it without striking
// it; the core keeps every part and flies on under its own engine. (Far ahead, the two booster
// pairs may still meet each other: their thrust runs a little beside their centre of mass.)
TEST(Separation, BoostersDroppedWhileBurningPartWithoutHittingTheCore) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("moon_lander.json"));
    Vessel* craft = world->GetFleet().MainVessel();
    ASSERT_NE(craft, nullptr);
    Staging staging(*world);
    staging.IgniteEngines();
    SetThrottle(*craft, MakeThrottle(true, 1));
    for (int i = 0; i < 150; ++i) world->Step();  // 3 s of climb with everything burning
    ASSERT_TRUE(staging.ActivateNextStage());
    Vessel* core = world->GetFleet().MainVessel();
    ASSERT_NE(core, nullptr);
    const std::size_t coreParts = core->partsManager.parts.size();
    // Both booster pairs went at once, each with its half of a side separator.
    ASSERT_EQ(world->GetFleet().Vessels().size(), 3u);
    double nearestAlongside = 1e9;   // sideways, while level with the core
    for (int i = 0; i < 250; ++i) {  // 5 s, well past the boosters overtaking the core
        world->Step();
        ASSERT_EQ(world->GetFleet().MainVessel(), core);
        for (const auto& v : world->GetFleet().Vessels()) {
            if (v.get() == core || !v->Body()) continue;
            const Vec2 d = v->Body()->WorldCenter() - core->Body()->WorldCenter();
            if (std::abs(d.y) < 20)
                nearestAlongside = std::min(nearestAlongside, double(std::abs(d.x)));
        }
    }
    EXPECT_EQ(core->partsManager.parts.size(), coreParts) << "the core lost parts";
    // Mounted 2.5 m out from the core's axis, they only moved outwards while beside it.
    EXPECT_GT(nearestAlongside, 2.4);
    EXPECT_GT(core->Body()->LinearVelocity().y, 20) << "the core climbs on";
}

}  // namespace
}  // namespace apo::parts::test
