// The flight scene in a headless engine: start-up from the launch record, time warp with its
// refusals, the automatic stop and the return to real time, the floating origin and moving
// frame, and designs that give no vessel. Orbits are checked against our own Kepler solution
// (Lagrange coefficients solved in long double), not against the game's conics.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "game/settings.h"
#include "orbits/celestial_body_data.h"
#include "parts/fleet.h"
#include "parts/parachute_module.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_scene_harness.h"
#include "scenes/flight_scene/flight_text.h"
#include "terrain/body_terrain.h"
#include "terrain/planet_manager.h"
#include "ui/msg_controller.h"

namespace apo::game {
namespace {

using orbits::Double3;
using parts::VesselFlight;

// Starts flights through the shared harness and diverts the world's own messages into a list, so
// that the message line holds what the controller said. Every start has to go through these
// wrappers, since each one brings a new world without the hook.
class FlightScene : public FlightSceneHarness {
  protected:
    void Launch(const std::string& design) {
        // The harness goes first: the controller and its world exist only once the scene has
        // started.
        FlightSceneHarness::Launch(design);
        CatchWorldMessages();
    }
    // Starts the scene as if entered from that scene, keeping the store as it is.
    void Start(SceneType from) {
        FlightSceneHarness::Start(from);
        CatchWorldMessages();
    }
    // Milestones ("reached space") would take the message line from what is checked.
    void CatchWorldMessages() {
        // A design that gives no vessel may leave no world to hook into, so both are checked.
        if (controller && controller->World())
            controller->World()->onMessage = [this](std::string_view text, float) {
                // Stores a copy, because the text is only a view that need not outlast the call.
                worldMessages.emplace_back(text);
            };
    }
    static std::string Orbiter() { return Design("orbiter.json"); }
    void LaunchOrbiter() { Launch(Orbiter()); }

    // Reads the running controller, so it is good only after a launch, and the reference should
    // not be kept across a new start.
    const orbits::CelestialBodyData& Earth() { return *controller->loadedPlanet; }

    std::vector<std::string> worldMessages;
};

// Position after dt on the two-body conic through (r0, v0), by Lagrange coefficients.
Double3 Propagate(const Double3& r0, const Double3& v0, long double mu, long double dt) {
    // The motion is taken to lie in the x-y plane, and z is ignored.
    const long double x0 = r0.x, y0 = r0.y, vx = v0.x, vy = v0.y;
    const long double r = std::sqrt(x0 * x0 + y0 * y0);
    const long double v2 = vx * vx + vy * vy;
    // The semi-major axis from speed and distance. It has to be positive, so this works for closed
    // orbits only.
    const long double a = 1 / (2 / r - v2 / mu);
    // Measures the speed along the radius: zero at the highest and lowest points of the orbit.
    const long double sigma = (x0 * vx + y0 * vy) / std::sqrt(mu);
    const long double n = std::sqrt(mu / (a * a * a));
    const long double dM = n * dt;
    long double dE = dM;
    // Newton's method on Kepler's equation, written for the change of eccentric anomaly since the
    // start, so neither eccentricity nor periapsis has to be found. The slope df is the current
    // distance divided by a, which stays positive on an ellipse. On a circle r equals a and sigma
    // is 0, so the first guess dE = dM is already exact.
    for (int i = 0; i < 60; ++i) {
        const long double f =
            dE - (1 - r / a) * std::sin(dE) + sigma / std::sqrt(a) * (1 - std::cos(dE)) - dM;
        const long double df = 1 - (1 - r / a) * std::cos(dE) + sigma / std::sqrt(a) * std::sin(dE);
        dE -= f / df;
    }
    // The new position is f times the old position plus g times the old velocity. After one full
    // period dE is 2 pi, which makes f 1 and g 0 and leads back to the start.
    const long double f = 1 - a / r * (1 - std::cos(dE));
    const long double g = dt + std::sqrt(a * a * a / mu) * (std::sin(dE) - dE);
    return {double(f * x0 + g * vx), double(f * y0 + g * vy), 0};
}

TEST_F(FlightScene, LaunchPutsTheRocketOnThePad) {
    LaunchOrbiter();
    ASSERT_TRUE(controller->HasMainVessel());
    const Double3 p = Main().GetGlobalPosition();
    EXPECT_NEAR(p.x, -450, 2);
    // It stands on the terrain that is drawn, not on the plain sphere under it.
    const double ground = controller->Planets()->loadedTerrain()->GetTerrainSampleAtAngle(
        std::atan2(p.y, p.x) * 57.29578);
    // Makes sure that the terrain here really differs from the plain sphere, or the height check
    // below could not tell them apart.
    EXPECT_GT(ground, 1);
    // Distance from the planet's centre, less its radius and the terrain's height above that
    // radius.
    const double above = p.magnitude2d() - Earth().radius - ground;
    EXPECT_GT(above, 0.5) << "the centre of mass is above the ground";
    EXPECT_LT(above, 6);
    EXPECT_FLOAT_EQ(controller->cameraDistanceGame, 23);
    EXPECT_FALSE(controller->mapView);
    EXPECT_FALSE(Main().GetVessel().throttle.throttleOn);
    EXPECT_FLOAT_EQ(Main().GetVessel().throttle.throttleRaw, 0.65f);
    // Gives the rocket half a second to settle before it is expected to stand still.
    Frames(30);
    EXPECT_LT(Main().GetGlobalVelocity().magnitude2d(), 0.1);
    EXPECT_NE(controller->view.readout.find("高度 (地形 ): "), std::string::npos);
}

TEST_F(FlightScene, CheatSettingsTakeEffectOnlyAtTheNextSceneStart) {
    // A fresh store in memory, so that no setting from elsewhere reaches this test.
    prefs::SetGlobal(prefs::PreferenceStore::InMemory());
    // The design has to be in the store before the start, as the scene reads its launch record
    // from there.
    Ref::SaveJsonString(Orbiter(), saving::SaveKey::ToLaunch);
    saving::SaveSetting(saving::SettingKey::noGravity, true);
    Start(SceneType::Build);
    EXPECT_TRUE(State().rules.noGravity);
    EXPECT_FALSE(State().rules.noDrag);
    EXPECT_FALSE(controller->orbitInfo);
    // Changed during the flight: the running flight keeps the rules it started with.
    saving::SaveSetting(saving::SettingKey::noGravity, false);
    saving::SaveSetting(saving::SettingKey::orbitInfo, true);
    Frames(3);
    EXPECT_TRUE(State().rules.noGravity);
    EXPECT_FALSE(controller->orbitInfo);
    // The next flight scene reads them afresh.
    Start(SceneType::Build);
    EXPECT_FALSE(State().rules.noGravity);
    EXPECT_TRUE(controller->orbitInfo);
}

TEST_F(FlightScene, DesignsWithoutAVesselLeaveNoMainVessel) {
    // No parts, an unknown part only, text that is not JSON, and no text at all.
    const char* designs[] = {
        R"({"parts":[]})",
        R"({"parts":[{"partName":"NoSuchPart","position":{"x":0,"y":0}}]})",
        "not json at all",
        "",
    };
    for (const char* design : designs) {
        SCOPED_TRACE(design);
        Launch(design);
        EXPECT_FALSE(controller->HasMainVessel());
        // Every control copes with no vessel.
        controller->AccelerateTime();
        controller->DecelerateTime();
        controller->ToggleThrottle();
        controller->MoveThrottle(0.3f);
        controller->ActivateStage();
        controller->ClickEmpty({0, 0});
        controller->SwitchVessel(nullptr);
        Frames(20);
        EXPECT_FALSE(messages.Text().empty());
        // Clears this design's scene away before the next launch. The framework calls TearDown
        // again after the test, so it must cope with running twice in a row.
        TearDown();
    }
}

TEST_F(FlightScene, WarpOnThePadStepsThroughTheRates) {
    LaunchOrbiter();
    Frames(10);
    // Switched on so that the check further down can see warp switch it off.
    parts::SetThrottle(Main().GetVessel(), parts::MakeThrottle(true, 0.65f));
    controller->AccelerateTime();
    EXPECT_EQ(messages.Text(), flight::WarpRateText(controller->warpSpeeds[1]));
    EXPECT_TRUE(State().timeWarping);
    EXPECT_FALSE(Main().GetVessel().throttle.throttleOn) << "warp switches the throttle off";
    const double t0 = controller->GlobalTime();
    Frames(60);
    // The first warp rate is five times real time: 60 frames of 1/60 s make about 5 s of game
    // time. The product is taken in float first, to carry the same rounding.
    EXPECT_NEAR(controller->GlobalTime() - t0, 60 * double(float(1.0 / 60) * 5), 0.01);
    while (controller->timewarpPhase < int(controller->warpSpeeds.size()) - 1)
        controller->AccelerateTime();
    // Empties the line, so that a message left by the last successful step is not taken for a new
    // one.
    messages.Show("", 0);
    controller->AccelerateTime();
    EXPECT_EQ(messages.Text(), "") << "nothing happens at the top rate";
    while (controller->timewarpPhase > 0) controller->DecelerateTime();
    EXPECT_EQ(messages.Text(), "1x 时间加速");
    EXPECT_FALSE(State().timeWarping);
    // Slowing down at normal speed must leave the phase at 0 and not go below it.
    controller->DecelerateTime();
    EXPECT_EQ(controller->timewarpPhase, 0);
    Frames(30);
    EXPECT_LT(Main().GetGlobalVelocity().magnitude2d(), 0.5) << "still standing on the pad";
}

TEST_F(FlightScene, WarpRefusals) {
    LaunchOrbiter();
    Frames(5);
    // Burning on the ground, too gently to lift off.
    parts::SetThrottle(Main().GetVessel(), parts::MakeThrottle(true, 0.3f));
    controller->ActivateStage();
    Frames(2);
    controller->AccelerateTime();
    EXPECT_EQ(messages.Text(), "加速时无法改变时间速率");
    EXPECT_FALSE(State().timeWarping);
    // Hovering 1 km up, engines off.
    parts::SetThrottle(Main().GetVessel(), parts::MakeThrottle(false, 0.65f));
    // 1 km is far below the 25 km limit, and with the engines off the height is the only reason
    // left to refuse.
    Place({-450, Earth().radius + 1000, 0}, {0, 0, 0});
    Frames(2);
    controller->AccelerateTime();
    EXPECT_EQ(messages.Text(), "25km以下的高度不能改变时间速率");
    EXPECT_FALSE(State().timeWarping);
    // Turning during warp is refused at once.
    Place({0, Earth().radius + 200000, 0}, {1500, 0, 0});
    Frames(2);
    controller->AccelerateTime();
    // Warp has to be running here, or the key press below would just turn the rocket.
    ASSERT_TRUE(State().timeWarping);
    input.KeyDown("left");
    Frames(2);
    EXPECT_EQ(messages.Text(), "Cannot turn while time warping");
}

TEST_F(FlightScene, WarpOneOrbitFollowsTheConicAndComesBack) {
    LaunchOrbiter();
    Frames(5);
    // The body's mass field serves as GM throughout, with no gravitational constant beside it.
    const double mu = Earth().mass;
    const double r = Earth().radius + 100000;
    const Double3 p0{r * 0.6, r * 0.8, 0};
    // Clockwise, a little faster than circular: an ellipse that stays high.
    const double v = std::sqrt(mu / r) * 1.08;
    // At right angles to p0, since 0.6 * 0.8 - 0.8 * 0.6 = 0, so the flight starts at the orbit's
    // lowest point. With 1.08 times circular speed the semi-major axis is r / (2 - 1.1664), about
    // 1.2 r, and the highest point is near 1.4 r.
    Place(p0, {0.8 * v, -0.6 * v, 0});
    Frames(2);
    // Read after the two frames, because they have already moved the craft. The expected orbit has
    // to begin from this very state and time.
    const Double3 start = Main().GetGlobalPosition(), startV = Main().GetGlobalVelocity();
    const double t0 = controller->GlobalTime();
    for (int i = 0; i < 7; ++i) controller->AccelerateTime();
    ASSERT_TRUE(State().timeWarping);
    ASSERT_EQ(Main().state, VesselFlight::State::OnRails);
    // Worked out from the measured state and not from r and v above, for the same reason.
    const double a = 1 / (2 / start.magnitude2d() - startV.sqrMagnitude2d() / mu);
    const double period = 2 * M_PI * std::sqrt(a * a * a / mu);
    while (controller->GlobalTime() - t0 < period) {
        Frames(1);
        ASSERT_TRUE(State().timeWarping) << "no stop on an orbit clear of the warp height";
    }
    // The last frame overshoots the period, so the comparison uses the time that really passed.
    const double dt = controller->GlobalTime() - t0;
    const Double3 expected = Propagate(start, startV, mu, dt);
    EXPECT_LT((Main().GetGlobalPosition() - expected).magnitude2d(), 1.0);
    while (controller->timewarpPhase > 0) controller->DecelerateTime();
    ASSERT_FALSE(State().timeWarping);
    ASSERT_EQ(Main().state, VesselFlight::State::RealTime);
    // Going back to real time runs no frame in between, so the same expected position still holds.
    EXPECT_LT((Main().GetGlobalPosition() - expected).magnitude2d(), 1.0);
    // The frame carries the orbital speed in 50 m/s steps; the body keeps the rest.
    EXPECT_EQ(std::fmod(State().velocityOffset.x, 50), 0);
    EXPECT_EQ(std::fmod(State().velocityOffset.y, 50), 0);
    // Rounding to the nearest step of 50 leaves at most 25 m/s for the body. The extra hundredth
    // allows for float rounding.
    EXPECT_LE(std::fabs(Body().LinearVelocity().x), 25.01f);
    EXPECT_LE(std::fabs(Body().LinearVelocity().y), 25.01f);
    EXPECT_LE(std::fabs(Body().Position().x), 1000);
    EXPECT_LE(std::fabs(Body().Position().y), 1000);
}

TEST_F(FlightScene, WarpStopsWhereTheConicSinksBelowTheWarpHeight) {
    LaunchOrbiter();
    Frames(5);
    const double mu = Earth().mass;
    const double r = Earth().radius + 60000;
    // Slower than circular: the conic dips under 25 km before the far side.
    Place({0, r, 0}, {std::sqrt(mu / r) * 0.93, 0, 0});
    Frames(2);
    for (int i = 0; i < 6; ++i) controller->AccelerateTime();
    ASSERT_TRUE(State().timeWarping);
    // The time at which the conic crosses the warp height, kept with the orbit. If it is not
    // finite no stop was planned, and the loop below would wait in vain.
    const double stop = Main().orbits.front().stopTimeWarpTime;
    ASSERT_TRUE(std::isfinite(stop));
    // The count keeps a stop that never comes from hanging the test.
    for (int i = 0; i < 20000 && State().timeWarping; ++i) Frames(1);
    ASSERT_FALSE(State().timeWarping);
    EXPECT_EQ(controller->timewarpPhase, 0);
    // A single frame at a high rate can cover much more than the time left, so the clock must be
    // cut to the stop time itself.
    EXPECT_DOUBLE_EQ(controller->GlobalTime(), stop);
    EXPECT_EQ(messages.Text(), "无法在此高度以下改变时间速率: 25km");
    EXPECT_EQ(Main().state, VesselFlight::State::RealTime);
    // The limit is given in kilometres and the height in metres.
    EXPECT_NEAR(State().mainVesselHeight, Earth().minTimewarpHeightKm * 1000, 200);
}

TEST_F(FlightScene, FloatingOriginAndMovingFrame) {
    LaunchOrbiter();
    Frames(5);
    const double R = Earth().radius;

    // Climbing through scene y = 1000: the origin moves 2000 m and nothing jumps.
    Place({-450, R + 3000, 0}, {0, 60, 0});
    // Shifts the body so that its centre of mass, not its own origin, sits at scene y = 992. At 60
    // m/s a step of 0.02 s climbs 1.2 m, so the line at 1000 is crossed after about seven steps,
    // within the loop below.
    Body().SetTransform(Body().Position() + engine::Vec2{0, 992.0f - Body().WorldCenter().y},
                        Body().AngleDeg());
    World().Step();  // settles the teleported body
    parts::ParachuteModule* chute = nullptr;
    for (parts::Part* part : Main().GetVessel().partsManager.parts)
        for (auto& m : part->modules)
            if (auto* c = dynamic_cast<parts::ParachuteModule*>(m.get())) chute = c;
    ASSERT_NE(chute, nullptr);
    // A remembered point in scene coordinates, which has to shift along with the origin. It is set
    // by hand, so that a forgotten shift would show up as a jump of 2000 m.
    chute->lastPos = Body().WorldCenter();
    const Double3 offsetBefore = State().positionOffset;
    // Scene point plus origin offset gives the global position, which is comparable before and
    // after the shift.
    const Double3 chuteBefore =
        State().positionOffset + Double3{chute->lastPos.x, chute->lastPos.y, 0};
    Double3 last = Main().GetGlobalPosition();
    for (int i = 0; i < 12; ++i) {
        // Taken before the step, to say how far one step of 0.02 s may carry the craft.
        const double speed = Main().GetGlobalVelocity().magnitude2d();
        World().Step();
        const Double3 now = Main().GetGlobalPosition();
        EXPECT_NEAR((now - last).magnitude2d(), speed * 0.02, 0.01)
            << "global position continuous, step " << i << " offset " << State().positionOffset.y;
        last = now;
    }
    // Must be exact. The craft goes from just above 1000 to just above -1000 in scene coordinates.
    EXPECT_EQ(State().positionOffset.y - offsetBefore.y, 2000);
    EXPECT_LT(Body().WorldCenter().y, -990);
    const Double3 chuteAfter =
        State().positionOffset + Double3{chute->lastPos.x, chute->lastPos.y, 0};
    EXPECT_LT((chuteAfter - chuteBefore).magnitude2d(), 5) << "the parachute's trail did not jump";

    struct Case {
        const char* name;
        double height;
        Double3 frame;
        engine::Vec2 sceneVelocity;
        Double3 frameAfter;
    };
    // Up high, a scene velocity beyond 25 m/s moves the frame by the nearest multiple of 50. In
    // the second case 80 becomes 100 and -26 becomes -50, so 1500 turns into 1600 and 0 into -50.
    // Speeds of 20 stay with the body. Down low the frame drops to zero, and the body takes over
    // the whole speed.
    const Case cases[] = {
        {"above the margin, slow in the frame", 100000, {0, 0, 0}, {-30, 0}, {-50, 0, 0}},
        {"above the margin, fast", 100000, {1500, 0, 0}, {80, -26}, {1600, -50, 0}},
        {"above the margin, within the band", 100000, {1500, 0, 0}, {20, -20}, {1500, 0, 0}},
        {"below the margin with a frame", 2000, {1500, 50, 0}, {5, 3}, {0, 0, 0}},
    };
    // Without gravity and drag a step leaves the velocity alone, so a change in the global sum
    // could come only from moving the frame.
    State().rules.noGravity = true;
    State().rules.noDrag = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place({-450, R + c.height, 0}, {0, 0, 0});
        // Set after Place, so that this frame and the velocity below are what the step starts
        // from.
        State().velocityOffset = c.frame;
        Body().SetLinearVelocity(c.sceneVelocity);
        const Double3 globalV = Main().GetGlobalVelocity();
        World().Step();
        EXPECT_EQ(State().velocityOffset.x, c.frameAfter.x);
        EXPECT_EQ(State().velocityOffset.y, c.frameAfter.y);
        EXPECT_LT((Main().GetGlobalVelocity() - globalV).magnitude2d(), 0.5)
            << "the global velocity is kept";
    }
}

TEST_F(FlightScene, SwitchingToAFastVesselSetsTheMovingFrame) {
    LaunchOrbiter();
    Frames(3);
    controller->ActivateStage();
    controller->ActivateStage();
    Frames(2);
    // Firing the stages has to split the rocket in two, as the rest of the test needs a second
    // vessel to switch to.
    ASSERT_EQ(World().GetFleet().Vessels().size(), 2u);
    parts::Vessel* other = nullptr;
    for (const auto& v : World().GetFleet().Vessels())
        if (v.get() != State().mainVessel) other = v.get();
    ASSERT_NE(other, nullptr);
    // A value that can be recognised: it must survive a switch to the current vessel and go back
    // to 0 on a real one.
    controller->viewPositons = {10, 10};
    controller->SwitchVessel(State().mainVessel);  // the current one: nothing happens
    EXPECT_EQ(controller->viewPositons.x, 10);
    // The other piece, high up and fast along x.
    const Double3 p{0, Earth().radius + 200000, 0};
    // The frame is stopped and the origin moved to the target first. The other piece is then
    // placed at small scene coordinates and carries its whole speed itself.
    State().velocityOffset = Double3::zero;
    World().ReCenterOrigin(p);
    World().PlaceBodyAt(*other, p);
    other->Body()->SetLinearVelocity({7830, 0});
    controller->SwitchVessel(other);
    EXPECT_EQ(State().mainVessel, other);
    EXPECT_EQ(controller->viewPositons.x, 0);
    // 7830 / 50 is 156.6, rounded to 157 steps or 7850 m/s, which leaves -20 m/s for the body.
    EXPECT_EQ(State().velocityOffset.x, 7850);
    EXPECT_EQ(State().velocityOffset.y, 0);
    EXPECT_FALSE(other->throttle.throttleOn);
    Frames(3);
    EXPECT_NEAR(controller->MainFlight()->GetGlobalVelocity().x, 7830, 1);
}

TEST_F(FlightScene, LeavingSavesTheFlightThatResumesAndLaunchesJoin) {
    LaunchOrbiter();
    Frames(5);
    const double mu = Earth().mass, r = Earth().radius + 200000;
    // Circular speed at 200 km, so the craft can stay in orbit and be saved there.
    Place({0, r, 0}, {std::sqrt(mu / r), 0, 0});
    Frames(3);
    const Double3 p = Main().GetGlobalPosition();
    const double t = controller->GlobalTime();
    // The frame that follows lets the scene change go through before a new scene is started.
    controller->ExitGameScene();  // writes the persistent save
    engine->RunFrame();

    // The scene one comes from decides what happens: from the main menu the saved flight goes on,
    // from the Build scene the stored design is launched.
    Start(SceneType::MainMenu);
    ASSERT_TRUE(controller->HasMainVessel()) << "the saved flight resumes";
    EXPECT_LT((Main().GetGlobalPosition() - p).magnitude2d(), 100);
    EXPECT_NEAR(controller->GlobalTime(), t, 0.1);
    EXPECT_EQ(World().GetFleet().Vessels().size(), 1u);

    // A new launch goes into the saved world: the craft in orbit stays, the new rocket is flown.
    Start(SceneType::Build);
    ASSERT_TRUE(controller->HasMainVessel());
    EXPECT_EQ(World().GetFleet().Vessels().size(), 2u);
    EXPECT_NEAR(Main().GetGlobalPosition().x, -450, 2);
    // The clock goes on from the saved world and does not begin again at zero.
    EXPECT_NEAR(controller->GlobalTime(), t, 1);
}

TEST_F(FlightScene, TheGroundMovesWithTheOriginAtOnce) {
    LaunchOrbiter();
    Frames(5);
    // Counted beforehand, because a crash into ground left behind would cost parts or split the
    // vessel.
    const std::size_t parts = Main().GetVessel().partsManager.parts.size();
    // A jump of the origin (loading, switching vessels) 20 km up, to the same scene point: the
    // old ground must not stay behind in scene coordinates, right under the craft.
    const engine::Vec2 s0 = Body().WorldCenter();
    // Cut to whole kilometres, so that adding the old scene point can bring the craft back to that
    // same point once the origin has moved.
    const Double3 jump{0, std::trunc((Earth().radius + 20000) / 1000) * 1000, 0};
    // With no gravity the craft keeps sinking at 20 m/s, so a change of speed at the end would
    // mean that it had hit something.
    State().rules.noGravity = true;
    Place(jump + Double3{s0.x, s0.y, 0}, {0, -20, 0});
    // The test proves something only if the craft is back at the scene point where the old ground
    // was.
    ASSERT_NEAR(Body().WorldCenter().y, s0.y, 1);
    // Half a second at 20 m/s is about 10 m, enough to reach the ground if it were still there.
    Frames(30);
    EXPECT_EQ(World().GetFleet().Vessels().size(), 1u);
    EXPECT_EQ(Main().GetVessel().partsManager.parts.size(), parts);
    EXPECT_NEAR(Main().GetGlobalVelocity().y, -20, 0.5) << "nothing to land on up here";
}

TEST_F(FlightScene, CameraFollowsTurnsAndZooms) {
    LaunchOrbiter();
    Frames(3);
    EXPECT_FALSE(controller->view.farView);
    // The camera looks from negative z, at the game's camera distance.
    EXPECT_NEAR(camera.position.z, -23, 1e-3);
    // Far too large in both directions, to reach the limits of 2.5e10 and 8. The NaN after them
    // must leave the distance as it was, since it would spoil every later zoom.
    controller->ApplyZoom(1e12f);
    EXPECT_FLOAT_EQ(controller->cameraDistanceGame, 2.5e10f);
    controller->ApplyZoom(1e-12f);
    EXPECT_FLOAT_EQ(controller->cameraDistanceGame, 8);
    controller->ApplyZoom(std::nanf(""));
    EXPECT_FLOAT_EQ(controller->cameraDistanceGame, 8);
    controller->SetCameraDistance(200000);
    Frames(2);
    EXPECT_TRUE(controller->view.farView);
    // Pan stops at 50 m from the vessel.
    controller->SetCameraDistance(23);
    // A huge drag to one side, which has to be cut back to the limit and not ignored.
    controller->ApplyDraging({1e6f, 0}, {720, 1280});
    EXPECT_NEAR(std::hypot(controller->viewPositons.x, controller->viewPositons.y), 50, 1e-3);
    // The pad is 450 m west of the top: the camera turns so "down" points at the centre.
    Frames(240);
    // The craft's direction from the planet's centre, in degrees from straight up: exactly over
    // the top it is 90 - 90 = 0, and at x = -450 slightly more than 0.
    const float angle =
        float(std::atan2(Main().GetGlobalPosition().y, Main().GetGlobalPosition().x) * 57.29578) -
        90;
    EXPECT_NEAR(camera.roll, angle, 0.05f);
}

}  // namespace
}  // namespace apo::game
