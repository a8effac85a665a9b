// Docking: two craft whose ports meet become one craft. Momentum and angular momentum are those
// of the two craft before, the player's craft stays the controlled one, and the other craft's
// parts end turned by whole quarter turns.

#include <gtest/gtest.h>

#include <cmath>

#include "flight/docking.h"
#include "flight/vessel_lifecycle.h"
#include "flight_fixture.h"
#include "parts/docking_port_module.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

using design::BuildSave;

// Two probes with a port on top each, side by side on the grid: two craft.
BuildSave TwoPortCraft() {
    BuildSave::PlacedPartSave core{"ProbeCore", {10, 0}, {}};
    BuildSave::PlacedPartSave port{"DockingPort", {10, 1}, {}};
    BuildSave::PlacedPartSave core2{"ProbeCore", {20, 0}, {}};
    BuildSave::PlacedPartSave port2{"DockingPort", {20, 1}, {}};
    return Design({core, port, core2, port2});
}

struct Momentum {
    double px = 0, py = 0, L = 0, mass = 0;
};

Momentum Of(const std::vector<const physics::Body*>& bodies) {
    Momentum m;
    for (const physics::Body* b : bodies) {
        const Vec2 c = b->WorldCenter();
        const Vec2 v = b->LinearVelocity();
        m.mass += b->Mass();
        m.px += b->Mass() * v.x;
        m.py += b->Mass() * v.y;
        m.L += b->Inertia() * b->AngularVelocityDeg() * 0.017453292519943295 +
               b->Mass() * (double(c.x) * v.y - double(c.y) * v.x);
    }
    return m;
}

struct DockWorld {
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    std::unique_ptr<FlightWorld> world = LaunchOrFail(*system, StockParts(), TwoPortCraft());
    Vessel* main = nullptr;
    Vessel* other = nullptr;
    DockingPortModule* mainPort = nullptr;
    DockingPortModule* otherPort = nullptr;

    // 300 km up without gravity or air: the other craft upside down above the player's, their
    // port faces `gap` metres apart, drifting and spinning a little.
    explicit DockWorld(float gap) {
        Fleet& fleet = world->GetFleet();
        if (fleet.Vessels().size() != 2) {
            ADD_FAILURE() << fleet.Vessels().size() << " craft";
            return;
        }
        main = fleet.MainVessel();
        for (const auto& v : fleet.Vessels())
            if (v.get() != main) other = v.get();
        for (Vessel* v : {main, other})
            for (Part* p : v->partsManager.parts)
                if (auto* port = p->GetModule<DockingPortModule>())
                    (v == main ? mainPort : otherPort) = port;
        world->State().rules.noGravity = true;
        world->State().rules.noDrag = true;
        const double r = system->Find("Earth")->radius + 300000;
        world->ReCenterOrigin({0, r, 0});
        world->PlaceBodyAt(*main, {0, r, 0});
        main->Body()->SetLinearVelocity({1.5f, 0.2f});
        main->Body()->SetAngularVelocityDeg(0.3f);
        // Upside down: its port's face comes down onto the main port's face.
        const Vec2 face = mainPort->part->WorldPosition() + Vec2{0, 0.5f};
        other->Body()->SetTransform(other->Body()->Position(), 180);
        const Vec2 otherFace =
            otherPort->part->WorldPosition() + Vec2{0, -0.5f};  // its face, now below it
        other->Body()->SetTransform(other->Body()->Position() + (face - otherFace) + Vec2{0, gap},
                                    180);
        other->Body()->SetLinearVelocity({1.4f, -0.1f});
        other->Body()->SetAngularVelocityDeg(-0.2f);
        world->SyncFlights();
    }
};

TEST(Docking, JoinedCraftKeepMomentumAndThePlayersCraftStaysMain) {
    DockWorld d(0.1f);
    if (!d.other) return;
    const Momentum before = Of({d.main->Body(), d.other->Body()});
    const std::size_t parts =
        d.main->partsManager.parts.size() + d.other->partsManager.parts.size();
    Dock(*d.world, *d.mainPort, *d.otherPort);
    ASSERT_EQ(d.world->GetFleet().Vessels().size(), 1u);
    Vessel* joined = d.world->GetFleet().Vessels().front().get();
    EXPECT_EQ(joined, d.main);
    EXPECT_EQ(d.world->GetFleet().MainVessel(), d.main);
    EXPECT_EQ(joined->partsManager.parts.size(), parts);
    const Momentum after = Of({joined->Body()});
    EXPECT_NEAR(after.mass, before.mass, 1e-6);
    EXPECT_NEAR(after.px, before.px, 1e-4 * std::fabs(before.px));
    EXPECT_NEAR(after.py, before.py, 1e-4 * std::max(1.0, std::fabs(before.py)));
    EXPECT_NEAR(after.L, before.L, 1e-4 * std::fabs(before.L));
    // The other craft's parts turned half round; the ports are off.
    for (Part* p : joined->partsManager.parts) EXPECT_EQ(((p->orientation.z % 90) + 90) % 90, 0);
    EXPECT_EQ(((d.otherPort->part->orientation.z % 360) + 360) % 360, 180);
    EXPECT_FALSE(d.mainPort->enabled);
    EXPECT_FALSE(d.otherPort->enabled);
    // The joined craft stands where the two were: the other probe above the ports.
    const Vec2 otherCore = joined->partsManager.parts.back()->WorldPosition();
    EXPECT_GT(otherCore.y, d.mainPort->part->WorldPosition().y + 1);
}

TEST(Docking, PortsPullTheCraftTogetherUntilTheyDock) {
    DockWorld d(1.5f);
    if (!d.other) return;
    // Moving together, so only the pull closes the gap.
    d.other->Body()->SetLinearVelocity(d.main->Body()->LinearVelocity());
    d.other->Body()->SetAngularVelocityDeg(0);
    d.main->Body()->SetAngularVelocityDeg(0);
    int steps = 0;
    while (d.world->GetFleet().Vessels().size() > 1 && steps < 50 * 60) {
        d.world->Step();
        ++steps;
    }
    EXPECT_EQ(d.world->GetFleet().Vessels().size(), 1u) << "no dock in " << steps * 0.02 << " s";
    EXPECT_GT(steps, 50) << "docked before the pull closed the gap";
    EXPECT_EQ(d.world->GetFleet().MainVessel(), d.main);
    EXPECT_TRUE(d.world->MainFlight() != nullptr);
}

}  // namespace
}  // namespace apo::parts::test
