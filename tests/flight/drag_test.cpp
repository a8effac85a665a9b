// Air density, exposed surfaces, the vessel's drag force and its centre, against values worked
// out by hand from the test catalogue, and terminal velocity against sqrt(m g / (rho D)).

#include <gtest/gtest.h>

#include <cmath>

#include "flight/drag.h"
#include "flight_fixture.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"

namespace apo::parts::test {
namespace {

constexpr double kPi = 3.14159265358979;

TEST(Drag, DensityFallsWithHeightAndEndsAtTheTopOfTheAtmosphere) {
    auto system = StockSystem();
    const orbits::CelestialBodyData& earth = *system->Find("Earth");
    const auto& a = earth.atmosphereData;
    ASSERT_TRUE(a.hasAtmosphere);
    struct Case {
        double h, expected;
    };
    const Case cases[] = {{0, a.atmoDensity},
                          {a.atmosphereHeightM / 2, a.atmoDensity * std::exp(-a.atmoCurvePow / 2)},
                          {a.atmosphereHeightM, a.atmoDensity * std::exp(-a.atmoCurvePow)},
                          {a.atmosphereHeightM + 1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(AtmosphereDensity(earth, c.h), c.expected, 1e-15) << c.h;
    EXPECT_EQ(AtmosphereDensity(*system->Find("Moon"), 0), 0);
}

// Outward normal of a surface in world terms, from its stored angle (pivot on its right).
Vec2 Normal(float angleRad) {
    return {std::cos(angleRad + float(kPi / 2)), std::sin(angleRad + float(kPi / 2))};
}

TEST(Drag, OrientedSurfacesFaceWhereTheMirroredAndTurnedPartFaces) {
    // The top of a part (stored angle 0, normal up) and its right side (stored angle pi/2 ... as
    // TransferSurfaces makes them) under every flip and quarter turn.
    for (float stored : {0.0f, float(kPi / 2), float(kPi), float(-kPi / 2)}) {
        for (int x : {1, -1})
            for (int y : {1, -1})
                for (int z : {0, 90, -90, 180}) {
                    const Orientation o(x, y, z);
                    const ActiveDragSurface s(PartData::DragSurface(0, false, stored, 1), o, 0);
                    const Vec2 expected = o.Apply(Normal(stored));
                    const Vec2 got = Normal(s.angleRad);
                    EXPECT_NEAR(got.x, expected.x, 1e-5) << stored << " " << x << y << z;
                    EXPECT_NEAR(got.y, expected.y, 1e-5) << stored << " " << x << y << z;
                }
    }
}

TEST(Drag, ExposedAreaCountsOnlySurfacesFacingTheFlow) {
    std::vector<ActiveDragSurface> surfaces;
    surfaces.emplace_back(PartData::DragSurface(0, false, 0, 2), Orientation(), 0);  // normal up
    surfaces.emplace_back(PartData::DragSurface(-1, true, 0, 0.5f), Orientation(), 0);
    const float rot = float(kPi / 2);  // body upright
    struct Case {
        float flowFrom;  // direction the air comes from, radians (velocity angle)
        float expected;
    };
    const Case cases[] = {{float(kPi / 2), 2.5f},   // moving up: the top takes it all
                          {float(-kPi / 2), 0.5f},  // moving down: only the point surface
                          {0, 0.5f},                // sideways: cos = 0
                          {float(kPi / 4), 0.5f + 2 * 0.5f}};  // 45 degrees: cos^2 = 1/2
    for (const Case& c : cases)
        EXPECT_NEAR(ExposedArea(surfaces, c.flowFrom, rot), c.expected, 1e-5) << c.flowFrom;
}

struct DragWorld {
    std::unique_ptr<orbits::SolarSystem> system = StockSystem();
    std::unique_ptr<FlightWorld> world;
    Vessel* vessel = nullptr;
    explicit DragWorld(const design::BuildSave& design) {
        world = LaunchOrFail(*system, FlightParts(), design);
        vessel = world->GetFleet().Vessels().front().get();
    }
    const orbits::CelestialBodyData& Earth() const { return *system->Find("Earth"); }
};

TEST(Drag, CentreOfDragWeighsPositionAndSumAlikeAndSkipsPartsWithNothingExposed) {
    // Flat (multiplier 3, top 2 m wide) on top of Ball (point, 2 m^2, multiplier 1.5): the
    // ball's top is covered, both bottoms face away from the flow.
    DragWorld w(Design({{"Ball", {0, 0}, {}}, {"Flat", {0, 1}, {}}}));
    ASSERT_EQ(w.vessel->partsManager.parts.size(), 2u);
    const Part* ball = nullptr;
    const Part* flat = nullptr;
    for (const Part* p : w.vessel->partsManager.parts) {
        if (p->Name() == "Ball") ball = p;
        if (p->Name() == "Flat") flat = p;
    }
    ASSERT_TRUE(ball && flat);
    // Moving straight up at 100 m/s at sea level.
    const orbits::Double3 pos{0, w.Earth().radius + 10, 0}, vel{0, 100, 0};
    const DragResult r = ApplyDragForce(w.vessel->partsManager, w.Earth(), pos, vel, 0.02f);
    ASSERT_TRUE(r.applied);
    const double sBall = 2 * 1.5, sFlat = 2 * 3;  // the flat's bottom faces away
    EXPECT_NEAR(r.dragSum, sBall + sFlat, 1e-4);
    const double ballY = ball->localPosition.y + 0.5, flatY = flat->localPosition.y + 0.25;
    EXPECT_NEAR(r.centerOfDrag.y, (sBall * ballY + sFlat * flatY) / (sBall + sFlat), 1e-4);
    EXPECT_NEAR(r.force.y, -100.0 * 100.0 * AtmosphereDensity(w.Earth(), 10) * (sBall + sFlat),
                1e-2);
}

TEST(Drag, NoExposedAreaMeansNoForceAndNoNumberTrouble) {
    DragWorld w(Design({{"Core", {0, 0}, {}}}));
    const orbits::Double3 pos{0, w.Earth().radius + 10, 0};
    EXPECT_FALSE(
        ApplyDragForce(w.vessel->partsManager, w.Earth(), pos, {0, 300, 0}, 0.02f).applied);
    // Below 1 m/s nothing is applied either, deep in the air.
    DragWorld b(Design({{"Ball", {0, 0}, {}}}));
    EXPECT_FALSE(
        ApplyDragForce(b.vessel->partsManager, b.Earth(), pos, {0, 0.9, 0}, 0.02f).applied);
    EXPECT_TRUE(ApplyDragForce(b.vessel->partsManager, b.Earth(), pos, {0, 1.1, 0}, 0.02f).applied);
}

TEST(Drag, AStepOfDragNeverReversesALightDraggyPiece) {
    DragWorld w(Design({{"Flat", {0, 0}, {}}}));
    w.world->State().rules.noGravity = true;
    physics::Body& body = *w.vessel->Body();
    // 0.5 t with 6 m^2 at 1 km/s at sea level: uncapped, one step would turn it round at ~1200 m/s.
    w.world->ReCenterOrigin({0, w.Earth().radius + 100, 0});
    w.world->PlaceBodyAt(*w.vessel, {0, w.Earth().radius + 100, 0});
    body.SetLinearVelocity({0, 1000});
    w.world->Step();
    const float vy = body.LinearVelocity().y;
    EXPECT_GE(vy, -1e-3f);
    EXPECT_LT(vy, 1000);
}

TEST(Drag, FallingBallReachesTerminalVelocityInConstantDensityAir) {
    DragWorld w(Design({{"Ball", {0, 0}, {}}}));
    auto* earth = w.system->Find("Earth");
    earth->atmosphereData.atmoCurvePow = 0;  // the same density at every height
    const double start = earth->radius + 2000;
    w.world->ReCenterOrigin({0, start, 0});
    w.world->PlaceBodyAt(*w.vessel, {0, start, 0});
    w.vessel->Body()->SetLinearVelocity({0, 0});
    VesselFlight* flight = w.world->FlightOf(w.vessel);
    ASSERT_NE(flight, nullptr);
    for (int i = 0; i < 750; ++i) w.world->Step();
    const orbits::Double3 p = flight->GetGlobalPosition();
    const double g = earth->mass / p.sqrMagnitude2d();
    const double D = (2 + 1) * 1.5;  // the point surface and the bottom
    const double terminal = std::sqrt(1.0 * g / (earth->atmosphereData.atmoDensity * D));
    // Gravity's kick comes first in a step and the drag sees the speed after it, so the balance
    // holds for the speed within the step, one kick above the speed between steps.
    const double airSpeed = flight->GetGlobalVelocity().magnitude2d() + g * w.world->fixedDeltaTime;
    EXPECT_NEAR(airSpeed, terminal, 0.002 * terminal);
    EXPECT_LT(flight->GetGlobalVelocity().y, 0);
}

}  // namespace
}  // namespace apo::parts::test
