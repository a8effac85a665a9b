// Engines, the throttle and reaction wheels against the rocket equation, an independent
// integration of a vertical climb, and the wheel's own rules.

#include <gtest/gtest.h>

#include <cmath>

#include "flight/flight_forces.h"
#include "flight/flight_pilot.h"
#include "flight/flight_readout.h"
#include "flight_fixture.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"

namespace apo::parts::test {
namespace {

// Checks the flight code's propulsion against figures worked out separately from it.
// SingleStageDesigns adds up launch mass, fuel and exhaust speed from the catalogue; the burn test
// puts them into the rocket equation, and the climb test feeds them to ClimbReference, a small
// integrator that shares nothing with the physics step. The other tests set up one state by hand,
// such as a flipped engine, a nozzle height or a spin, and compare the result after a call or a
// few steps. Flights start by launching a world, then starting a FlightPilot where a throttle is
// needed, then stepping.
TEST(Throttle, EffectiveThrottleAndItsText) {
    struct Case {
        float raw;
        const char* text;
    };
    // Expected texts follow raw^1.6: 0.2 gives 0.0761, shown as 7.6%. At 0.5 the value is 32.99%,
    // yet the text is 32%, so whole percents are cut rather than rounded. NAN reads as zero and 2
    // is held at full.
    const Case cases[] = {{1, "100%"}, {0.5f, "32%"}, {0.2f, "7.6%"}, {0.01f, "0.1%"},
                          {0, "0%"},   {NAN, "0%"},   {2, "100%"}};
    for (const Case& c : cases) EXPECT_EQ(ThrottlePercentText(c.raw), c.text) << c.raw;
    EXPECT_NEAR(EffectiveThrottle(0.5f), std::pow(0.5, 1.6), 1e-6);
    EXPECT_EQ(MakeThrottle(true, -3).throttleRaw, 0);
    // The saved record keeps its member order and reads back to the same throttle.
    const Vessel::Throttle t(true, 0.5f);
    // Compares the whole text, so a changed key order fails here too. The middle value goes
    // through the same FloatForJson call because 0.5^1.6 has no short decimal form to write out by
    // hand.
    EXPECT_EQ(json::Dump(t.ToJson()), R"({"throttleOn":true,"throttle":)" +
                                          json::Dump(json::Json(json::FloatForJson(t.throttle))) +
                                          R"(,"throttleRaw":0.5})");
    const Vessel::Throttle back = Vessel::Throttle::FromJson(t.ToJson());
    EXPECT_EQ(back.throttleOn, true);
    EXPECT_EQ(back.throttle, t.throttle);
    // A value of the wrong type must fall back to 0 instead of throwing.
    EXPECT_EQ(Vessel::Throttle::FromJson(json::Json::parse(R"({"throttleRaw": "x"})")).throttleRaw,
              0);
}

// Figures for one design: m0 is the mass with full tanks and already includes fuel, so m0 - fuel
// is the dry mass.
struct StockStage {
    std::string design;
    double m0 = 0, fuel = 0, exhaustSpeed = 0;
};

// Single-stage stock designs (an engine, no separator) with their launch mass, fuel and exhaust
// speed (thrust / consumption) summed from the catalogue records.
std::vector<StockStage> SingleStageDesigns() {
    std::vector<StockStage> out;
    for (const char* name : {"hopper.json", "orbiter.json", "satellite_launcher.json",
                             "moon_lander.json", "rover.json"}) {
        const design::BuildSave d = StockDesign(name);
        StockStage s{name};
        bool engine = false, separator = false;
        for (const auto& p : d.parts) {
            const PartData* data = StockParts().Catalogue()->Find(p.partName);
            // A part without a catalogue record or template adds nothing to the sums; the
            // launch-mass check in the burn test would show the gap.
            if (!data || !data->partTemplate) continue;
            const auto& t = *data->partTemplate;
            s.m0 += t.mass;
            for (const auto& m : t.modules) {
                if (m.type == "SeparatorModule") separator = true;
                if (m.type == "EngineModule") {
                    engine = true;
                    // Each engine overwrites this value, so it describes a design whose engines
                    // share one ratio of thrust to consumption. Both template fields must exist,
                    // since the results are dereferenced unchecked.
                    s.exhaustSpeed = *design::TemplateFloat(t, m, "thrust") /
                                     *design::TemplateFloat(t, m, "consumption");
                }
                // Resource space is added straight to a mass, so one unit of Fuel space counts as
                // one unit of mass. Other resources stay in m0 but are not burnt by this
                // reckoning.
                if (m.type == "ResourceModule" &&
                    json::GetString(m.record, "resourceType", "") == "Fuel")
                    s.fuel += *design::TemplateFloat(t, m, "resourceSpace");
            }
        }
        // A separator could shed mass in flight, and the equation's single pair of start and end
        // masses would no longer hold.
        if (engine && !separator) out.push_back(s);
    }
    return out;
}

TEST(Propulsion, SpeedGainedMatchesTheRocketEquationAtEveryThrottle) {
    const auto stages = SingleStageDesigns();
    ASSERT_FALSE(stages.empty());
    auto system = StockSystem();
    for (const StockStage& s : stages) {
        // The natural logarithm of full over dry mass, times exhaust speed. A craft that is half
        // fuel would gain 0.693 times its exhaust speed.
        const double expected = s.exhaustSpeed * std::log(s.m0 / (s.m0 - s.fuel));
        // Keeps the relative tolerance below meaningful: at 100 m/s it already allows only 0.2
        // m/s.
        ASSERT_GT(expected, 100);
        for (float throttle : {1.0f, 0.65f, 0.3f}) {
            auto world = LaunchOrFail(*system, StockParts(), StockDesign(s.design));
            world->State().rules.noGravity = true;
            world->State().rules.noDrag = true;
            // A longer step keeps the slow burns quick; the equation does not depend on it.
            world->fixedDeltaTime = throttle < 1 ? 0.05f : 0.02f;
            FlightPilot pilot(*world, {throttle, {}, {}});
            pilot.Start();
            VesselFlight* main = world->MainFlight();
            ASSERT_NE(main, nullptr);
            EXPECT_NEAR(main->Mass(), s.m0, 1e-4 * s.m0);
            // The cap ends the loop if the fuel never runs out: 200000 steps are 4000 s at the
            // short step and 10000 s at the long one.
            for (int i = 0; i < 200000 && FuelOf(main->GetVessel()) > 0; ++i) world->Step();
            // The step that empties the tanks may still have produced thrust, so one more is run
            // before thrust is expected to be zero.
            world->Step();
            EXPECT_EQ(main->lastStep.thrust, 0) << "engine still burning without fuel";
            const double gained = main->GetGlobalVelocity().magnitude2d();
            EXPECT_NEAR(gained, expected, 0.002 * expected)
                << s.design << " at throttle " << throttle;
            EXPECT_NEAR(main->Mass(), s.m0 - s.fuel, 1e-3);
        }
    }
}

// Vertical climb: r'' = T / m(t) - mu / r^2, m' = -c * throttle, integrated with RK4.
double ClimbReference(double r0, double thrust, double consumption, double m0, double mu,
                      double seconds) {
    // Mass must stay positive for the whole time asked: nothing here stops the burn when fuel runs
    // out.
    double r = r0, v = 0, m = m0;
    const double h = 0.001;
    auto acc = [&](double rr, double mm) { return thrust / mm - mu / (rr * rr); };
    for (double t = 0; t < seconds - 1e-12; t += h) {
        const double k1r = v, k1v = acc(r, m);
        // Mass falls at a constant rate, so its value at mid-step and at the end is known exactly
        // and needs no slopes of its own. The second and third stages use the mid-step mass, the
        // fourth the end mass.
        const double m2 = m - consumption * h / 2;
        const double k2r = v + k1v * h / 2, k2v = acc(r + k1r * h / 2, m2);
        const double k3r = v + k2v * h / 2, k3v = acc(r + k2r * h / 2, m2);
        const double k4r = v + k3v * h, k4v = acc(r + k3r * h, m - consumption * h);
        r += h / 6 * (k1r + 2 * k2r + 2 * k3r + k4r);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        m -= consumption * h;
    }
    return r;
}

TEST(Propulsion, VerticalClimbWithGravityMatchesAnIndependentIntegration) {
    auto system = StockSystem();
    const auto stages = SingleStageDesigns();
    ASSERT_FALSE(stages.empty());
    const StockStage& s = stages.front();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign(s.design));
    world->State().rules.noDrag = true;
    VesselFlight* main = world->MainFlight();
    ASSERT_NE(main, nullptr);
    // Distance from the planet's centre, not height, because the reference needs it for mu / r^2.
    const double r0 = main->GetGlobalPosition().magnitude2d();
    const float throttle = 1.0f;
    FlightPilot pilot(*world, {throttle, {}, {}});
    pilot.Start();
    const double seconds = 20;
    // Adding 0.5 rounds to the nearest count, so a quotient just under 1000 does not lose a step.
    for (int i = 0; i < int(seconds / 0.02 + 0.5); ++i) world->Step();
    const double climbed = main->GetGlobalPosition().magnitude2d() - r0;

    const double T = s.exhaustSpeed;  // per unit of consumption
    // The engine's thrust and flow follow the same effective throttle.
    const PartData* engine = nullptr;
    for (const auto& p : StockDesign(s.design).parts)
        if (const PartData* d = StockParts().Catalogue()->Find(p.partName);
            d && d->partTemplate->HasModule("EngineModule"))
            engine = d;
    ASSERT_NE(engine, nullptr);
    const auto* record = engine->partTemplate->FindModule("EngineModule");
    const double thrust = *design::TemplateFloat(*engine->partTemplate, *record, "thrust");
    // Exhaust speed is thrust over consumption, so dividing thrust by it gives the consumption
    // back.
    const double consumption = thrust / T;
    const double k = std::pow(double(throttle), 1.6);
    // The planet's mass field is passed directly as mu, with no gravitational constant multiplied
    // in.
    const double reference = ClimbReference(r0, thrust * k, consumption * k, s.m0,
                                            system->Find("Earth")->mass, seconds) -
                             r0;
    ASSERT_GT(reference, 50);
    EXPECT_NEAR(climbed, reference, 0.005 * reference);
}

TEST(Propulsion, AnEngineMountedUpsideDownPushesTheOtherWay) {
    auto system = StockSystem();
    for (int flip : {1, -1}) {
        auto world =
            LaunchOrFail(*system, StockParts(), Design({{"EngineSpark", {0, 0}, {1, flip, 0}}}));
        world->State().rules.noGravity = true;
        Vessel& v = *world->GetFleet().Vessels().front();
        const double high = system->Find("Earth")->radius + 500;
        world->ReCenterOrigin({0, high, 0});
        world->PlaceBodyAt(v, {0, high, 0});
        auto* engine = static_cast<EngineModule*>(v.partsManager.engineModules.at(0));
        engine->engineOn.boolValue = true;
        float total = 0;
        // Thrust is applied by a direct call and only the physics world is stepped, so the
        // velocity comes from this one push. The call adds the engine's thrust to total.
        engine->ApplyThrust(total, *v.Body(), 0, MakeThrottle(true, 1), false);
        v.Body()->GetWorld().Step(0.02f);
        EXPECT_GT(total, 0);
        // One step changes speed by force * time / mass; flip supplies the sign, so the
        // upside-down engine must give a negative y velocity.
        EXPECT_NEAR(v.Body()->LinearVelocity().y, flip * total * 0.02f / v.Body()->Mass(), 1e-4)
            << "flip " << flip;
    }
}

TEST(Propulsion, TheExhaustSplashesOnTheGroundWithinTheFlameLength) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("hopper.json"));
    Vessel& v = *world->GetFleet().Vessels().front();
    auto* engine = static_cast<EngineModule*>(v.partsManager.engineModules.at(0));
    engine->hasDeflectedParticles = true;
    engine->flameLenght = 8;
    FlightPilot pilot(*world, {0.5f, {}, {}});
    pilot.Start();
    struct Case {
        double height;  // of the engine's nozzle above the ground
        bool shown;
    };
    const double R = system->Find("Earth")->radius;
    for (const Case& c : {Case{3, true}, Case{7.5, true}, Case{8.5, false}, Case{150, false}}) {
        world->State().rules.noGravity = true;
        // The distance from engine to centre of mass is added to the height, so that the nozzle
        // and not the craft's centre ends up c.height above the ground.
        const double nozzleToCenter = v.Body()->LocalCenter().y - engine->part->localPosition.y;
        const orbits::Double3 at{0, R + c.height + nozzleToCenter, 0};
        world->ReCenterOrigin(at);
        world->PlaceBodyAt(v, at);
        // Clears the speed the running engine gave the craft in the previous case.
        v.Body()->SetLinearVelocity({0, 0});
        world->Step();
        world->Step();
        EXPECT_EQ(engine->splash.shown, c.shown) << c.height;
        if (!c.shown) continue;
        EXPECT_NEAR(engine->splash.distance, c.height, 0.1) << c.height;
        // Opacity fades linearly to zero at the flame length of 8: a distance of 3 gives 0.3125
        // and 7.5 gives about 0.03. The measured distance is used, so the tolerance can be tight.
        EXPECT_NEAR(engine->splash.alpha, 0.5 * (1 - engine->splash.distance / 8), 1e-5);
    }
}

TEST(ReactionWheel, TurnsWithInputAndStopsASlowSpinExactly) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, FlightParts(), Design({{"Probe", {0, 0}, {}}}));
    world->State().rules.noGravity = true;
    VesselFlight* main = world->MainFlight();
    ASSERT_NE(main, nullptr);
    Vessel& v = main->GetVessel();
    physics::Body& body = *v.Body();
    const float perStep = v.partsManager.torque / body.Mass();  // deg/s per step at full input
    // The expected spins and axes below are written for a reach of exactly 10 deg/s per step.
    ASSERT_NEAR(perStep, 10.0f, 1e-5);
    struct Case {
        float spin, input, expectedSpin, expectedAxis;
    };
    // Positive input lowers the spin. Without input the axis is the share of reach used: stopping
    // 4 deg/s takes 0.4, while 25 saturates at 1 and leaves 15.
    const Case cases[] = {
        {0, 1, -10, 1},                         // input turns clockwise by the wheel's reach
        {0, -0.5f, 5, -0.5f}, {4, 0, 0, 0.4f},  // a spin the wheel can stop is stopped at once
        {25, 0, 15, 1},                         // a faster one slows by the wheel's reach
        {-25, 0, -15, -1},
    };
    for (const Case& c : cases) {
        body.SetAngularVelocityDeg(c.spin);
        float axis = 0;
        EXPECT_FALSE(ApplyTorqueForce(v.partsManager, true, axis, v, c.input, 0.02f));
        EXPECT_NEAR(body.AngularVelocityDeg(), c.expectedSpin, 1e-4) << c.spin << " " << c.input;
        EXPECT_NEAR(axis, c.expectedAxis, 1e-5);
    }
    // No control: input does nothing but ask for the message; no torque: nothing at all.
    body.SetAngularVelocityDeg(3);
    // A nonzero start value tells the two refusals apart: lost control resets the axis to 0,
    // missing torque leaves it at 0.7.
    float axis = 0.7f;
    EXPECT_TRUE(ApplyTorqueForce(v.partsManager, false, axis, v, 1, 0.02f));
    EXPECT_EQ(axis, 0);
    EXPECT_EQ(body.AngularVelocityDeg(), 3);
    v.partsManager.torque = 0;
    axis = 0.7f;
    EXPECT_FALSE(ApplyTorqueForce(v.partsManager, false, axis, v, 1, 0.02f));
    EXPECT_EQ(axis, 0.7f);
}

TEST(Pilot, HoldsTheHeadingItIsGivenThroughTheTurnInput) {
    auto system = StockSystem();
    auto world = LaunchOrFail(*system, StockParts(), StockDesign("hopper.json"));
    // Each command pairs a time in seconds with a heading in degrees.
    FlightPilot pilot(*world, {1, {}, {{2, 20.0f}, {12, -10.0f}}});
    pilot.Start();
    std::vector<double> heading;
    for (int i = 1; i <= 1100; ++i) {
        pilot.BeforeStep();
        world->Step();
        // At 50 steps a second the samples fall at 1 s, 11 s and 22 s, leaving 9 s and 10 s to
        // settle after each command.
        if (i == 50) heading.push_back(pilot.Heading());   // before the first command
        if (i == 550) heading.push_back(pilot.Heading());  // 9 s later
        if (i == 1100) heading.push_back(pilot.Heading());
    }
    EXPECT_NEAR(heading[0], 0, 0.5);
    EXPECT_NEAR(heading[1], 20, 1.5);
    EXPECT_NEAR(heading[2], -10, 1.5);
}

}  // namespace
}  // namespace apo::parts::test
