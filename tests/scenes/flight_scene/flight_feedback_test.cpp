// What the player is told and shown in flight, through the real flight scene in a headless
// engine: the orbit readouts in every state (real time, on rails under warp, in the Moon's
// sphere of influence, without gravity) against orbital elements worked out here from the state
// vectors (vis-viva); a crash with its bursts, message and throttle readout; the parachute used
// by the stage key with every refusal spoken; the paused flight menu against an unpaused twin;
// and the tutorial entry that asks first.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "flight/orbit_readout.h"
#include "flight/vessel_lifecycle.h"
#include "game/language.h"
#include "game/ref.h"
#include "orbits/celestial_body_data.h"
#include "orbits/solar_system.h"
#include "parts/engine_module.h"
#include "parts/parachute_module.h"
#include "parts/part.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_scene_harness.h"
#include "scenes/flight_scene/flight_text.h"
#include "ui/input_controller.h"
#include "ui/msg_controller.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

using orbits::Double3;
using parts::VesselFlight;

// A command pod with a parachute on top and nothing else.
const char* kPodAndChute = R"({"saveName":"Chute","cameraPosition":{"x":10,"y":2,"z":-20},
  "parts":[{"partName":"PodCapsule","position":{"x":10,"y":0.0},"orientation":{"x":1,"y":1,"z":0}},
           {"partName":"Parachute","position":{"x":10,"y":1.5},"orientation":{"x":1,"y":1,"z":0}}],
  "rotation":0})";

// Apoapsis and periapsis heights and eccentricity of the two-body conic through (r, v).
struct Elements {
    // Heights are above the surface, with the body's radius already taken off. The apoapsis is
    // infinite once the eccentricity reaches 1.
    double apoapsis, periapsis, eccentricity;
};
// Works in the orbital plane from two conserved quantities, the specific energy and the angular
// momentum h, so any point of one orbit must give the same result. With mu 2, r 2 and a sideways
// speed of 1, the energy is -0.5 and h is 2, which gives e = 0 and a = 2: a circle.
Elements VisViva(const Double3& r, const Double3& v, double mu, double radius) {
    const double rr = r.magnitude2d();
    const double energy = v.sqrMagnitude2d() / 2 - mu / rr;
    const double h = r.x * v.y - r.y * v.x;
    // On a circular orbit the sum is exactly 0 in theory, and rounding can push it just below. The
    // clamp keeps the square root from giving NaN.
    const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * h * h / (mu * mu)));
    const double a = -mu / (2 * energy);
    // The semi-major axis is used for closed orbits only. It is negative on a hyperbola and has no
    // finite value at zero energy.
    const double apo = e < 1 ? a * (1 + e) - radius : INFINITY;
    // Taken from h instead of a * (1 - e), so the same line holds for ellipses, parabolas and
    // hyperbolas.
    const double peri = (h * h / mu) / (1 + e) - radius;
    return {apo, peri, e};
}

// Drives the scene the way a player does, with keys and taps at the real button places, and
// compares both the figures and the text the controller shows.
class FlightFeedback : public FlightSceneHarness {
  protected:
    void Launch(const std::string& design) {
        // Set before the scene starts. Tap works out button rectangles from this same viewport, so
        // the two have to agree.
        camera.viewport = {720, 1280};
        FlightSceneHarness::Launch(design, 3);
        ASSERT_TRUE(controller && controller->HasMainVessel());
    }
    // Press and release each get a frame of their own, so the scene sees the key held in one frame
    // and let go in the next.
    void Key(const char* name) {
        input.KeyDown(name);
        Frames(1);
        input.KeyUp(name);
        Frames(1);
    }
    // Looks the button up by its collider name and touches the middle of its rectangle, so a
    // button that is absent from the router or placed elsewhere fails the test. One tap runs three
    // frames, which matters to tests that count steps.
    void Tap(const char* button) {
        InputController* router = Ref::inputController;
        ASSERT_NE(router, nullptr);
        const InputController::BoxCollider* box = router->FindCollider(button);
        ASSERT_NE(box, nullptr) << button;
        engine::Vec2 min, size;
        InputController::ColliderRect(*box, camera.viewport, router->uiScale, min, size);
        const engine::Vec2 p = min + size * 0.5f;
        input.FingerDown(1, p);
        Frames(1);
        input.FingerUp(1, p);
        Frames(2);
    }
    const orbits::CelestialBodyData& Earth() { return *controller->System()->Find("Earth"); }
    // The pointers belong to the craft's parts, so they are good only while those parts exist.
    // Parts without a parachute module are skipped.
    std::vector<parts::ParachuteModule*> Chutes() {
        std::vector<parts::ParachuteModule*> found;
        for (parts::Part* part : Main().GetVessel().partsManager.parts)
            if (auto* c = part->GetModule<parts::ParachuteModule>()) found.push_back(c);
        return found;
    }
    // The readout's three orbit lines as the game writes them for these figures.
    static std::string OrbitLines(const parts::OrbitFigures& o) {
        // Only the orbit fields are filled in. The lines above them would differ from the live
        // readout, which is why they are cut off below.
        flight::Readout r;
        r.orbitInfo = true;
        r.orbitKnown = o.known;
        r.orbit = {o.apoapsisHeight, o.periapsisHeight, o.eccentricity};
        const std::string all = flight::ReadoutText(r);
        // The inner find gives the first line break and the outer one the second; the text is kept
        // from there on. "a\nb\nc\nd\ne" becomes "\nc\nd\ne". The leading break stays, so a match
        // has to begin at the start of a line.
        return all.substr(all.find('\n', all.find('\n') + 1));
    }
    void ExpectReadoutMatches(const Elements& expected, double tolerance, const char* when) {
        // One test calls this for several flight states, and the trace names the state in which a
        // check failed.
        SCOPED_TRACE(when);
        const parts::OrbitFigures o = parts::OrbitFiguresOf(Main(), State().rules);
        ASSERT_TRUE(o.known);
        EXPECT_NEAR(o.periapsisHeight, expected.periapsis, tolerance);
        // The difference of two infinities is not a number, so an open orbit is checked by kind
        // and not by tolerance.
        if (std::isinf(expected.apoapsis))
            EXPECT_TRUE(std::isinf(o.apoapsisHeight));
        else
            EXPECT_NEAR(o.apoapsisHeight, expected.apoapsis, tolerance);
        EXPECT_NEAR(o.eccentricity, expected.eccentricity, 1e-4);
        // And that is what the player reads, not zeros.
        EXPECT_NE(controller->view.readout.find(OrbitLines(o)), std::string::npos)
            << controller->view.readout;
        // Guards against zeros agreeing with zeros. Every orbit passed in here must therefore keep
        // its periapsis more than 1 km above the surface.
        EXPECT_GT(o.periapsisHeight, 1000);
    }
};

TEST_F(FlightFeedback, OrbitReadoutsHoldInRealTimeUnderWarpAndInTheMoonsSphere) {
    Launch(Design("orbiter.json"));
    // Must be on before the frames run, because the expected text is built with the orbit lines
    // switched on.
    controller->orbitInfo = true;
    // The body's mass field serves directly as the gravitational parameter mu; no further constant
    // is multiplied in.
    const double mu = Earth().mass, R = Earth().radius;
    // An ellipse from 120 km: a little faster than circular.
    const double r = R + 120000;
    // Sideways at 1.05 times circular speed makes this point the periapsis, with an eccentricity
    // of 1.05 * 1.05 - 1 = 0.1025.
    Place({0, r, 0}, {-std::sqrt(mu / r) * 1.05, 0, 0});
    Frames(2);
    // Read back from the flight after the frames, not taken from the placed values, and kept as
    // the reference for the check on rails too.
    const Elements leo = VisViva(Main().GetGlobalPosition(), Main().GetGlobalVelocity(), mu, R);
    ExpectReadoutMatches(leo, 1, "low orbit, real time");

    for (int i = 0; i < 4; ++i) controller->AccelerateTime();
    ASSERT_TRUE(State().timeWarping);
    Frames(30);
    ASSERT_EQ(Main().state, VesselFlight::State::OnRails);
    // The conic on rails keeps the figures the real-time flight had.
    ExpectReadoutMatches(leo, 1, "low orbit, on rails");
    while (controller->timewarpPhase > 0) controller->DecelerateTime();

    // Near the Moon, falling into its sphere of influence from the Earth's side.
    const orbits::CelestialBodyData& moon = *controller->System()->Find("Moon");
    const double t = controller->GlobalTime();
    const Double3 m = moon.GetPosOut(t), mv = moon.GetVelOut(t);
    const double soi = moon.orbitData.SOI;
    // Unit vector from the Moon towards the Earth; side is the same vector turned by 90 degrees.
    const Double3 toEarth = Double3{-m.x, -m.y, 0} * (1 / m.magnitude2d());
    const Double3 side{-toEarth.y, toEarth.x, 0};
    // Starts 5% outside the sphere of influence, so the change of body has to happen in flight.
    const Double3 start = m + toEarth * (soi * 1.05);
    const double closing = 900;
    // Relative to the Moon the craft closes at 900 m/s and drifts sideways at 135 m/s. The drift
    // makes it pass the Moon instead of falling straight at its centre, and adding the Moon's own
    // velocity keeps the two from drifting apart.
    const Double3 velocity = mv + toEarth * -closing + side * (closing * 0.15);
    Place(start, velocity);
    Frames(2);
    for (int i = 0; i < 6; ++i) controller->AccelerateTime();
    ASSERT_TRUE(State().timeWarping);
    // Runs until the controller changes the loaded body. The frame limit turns a missed encounter
    // into a failure instead of an endless loop.
    for (int i = 0; i < 20000 && controller->loadedPlanet != &moon; ++i) Frames(1);
    ASSERT_EQ(controller->loadedPlanet, &moon) << "never reached the Moon's sphere";
    Frames(3);
    ASSERT_EQ(Main().GetVesselPlanet(), &moon);
    // Position and velocity are now measured from the Moon, so its mass and radius must replace
    // the Earth's.
    const Elements lunar =
        VisViva(Main().GetGlobalPosition(), Main().GetGlobalVelocity(), moon.mass, moon.radius);
    ASSERT_TRUE(State().timeWarping) << "the fly-by stays above the Moon's warp height";
    ASSERT_EQ(Main().state, VesselFlight::State::OnRails);
    ExpectReadoutMatches(lunar, 1, "Moon, on rails");
    // And in real time around the Moon.
    while (controller->timewarpPhase > 0) controller->DecelerateTime();
    Frames(2);
    ASSERT_EQ(Main().state, VesselFlight::State::RealTime);
    // Worked out afresh, since the craft has moved on and left the rails. The last check then
    // allows the periapsis to differ by 0.1% between the two modes.
    const Elements lunarNow =
        VisViva(Main().GetGlobalPosition(), Main().GetGlobalVelocity(), moon.mass, moon.radius);
    ExpectReadoutMatches(lunarNow, 1, "Moon, real time");
    EXPECT_NEAR(lunarNow.periapsis, lunar.periapsis, lunar.periapsis * 1e-3);
}

TEST_F(FlightFeedback, OrbitReadoutsFollowTheCraftOutOfTheEarthsSphere) {
    Launch(Design("orbiter.json"));
    controller->orbitInfo = true;
    const orbits::CelestialBodyData& earth = Earth();
    const orbits::CelestialBodyData* sun = earth.parentBody;
    ASSERT_NE(sun, nullptr);
    // Just inside the sphere of influence, flying outwards well above the escape speed there.
    const double soi = earth.orbitData.SOI;
    // A unit vector (0.36 + 0.64 = 1); {-0.8, 0.6} below is perpendicular to it.
    const Double3 out{0.6, 0.8, 0};
    const double escape = std::sqrt(2 * earth.mass / (soi * 0.97));
    // The outward speed alone is 600 m/s above escape speed at this distance, so the orbit is
    // open. The 200 m/s across gives it angular momentum, without which the path would be a
    // straight line through the Earth's centre.
    Place(out * (soi * 0.97), out * (escape + 600) + Double3{-0.8, 0.6, 0} * 200);
    Frames(2);
    const parts::OrbitFigures leaving = parts::OrbitFiguresOf(Main(), State().rules);
    ASSERT_TRUE(leaving.known);
    EXPECT_TRUE(std::isinf(leaving.apoapsisHeight)) << "an escape has no apoapsis";
    for (int i = 0; i < 7; ++i) controller->AccelerateTime();
    ASSERT_TRUE(State().timeWarping);
    for (int i = 0; i < 20000 && controller->loadedPlanet != sun; ++i) Frames(1);
    ASSERT_EQ(controller->loadedPlanet, sun) << "never left the Earth's sphere";
    Frames(3);
    ASSERT_EQ(Main().GetVesselPlanet(), sun);
    const Elements solar =
        VisViva(Main().GetGlobalPosition(), Main().GetGlobalVelocity(), sun->mass, sun->radius);
    ASSERT_TRUE(State().timeWarping) << "the escape has no stop";
    ASSERT_EQ(Main().state, VesselFlight::State::OnRails);
    // The tolerance grows with the orbit, as a fixed metre would be too strict at solar distances:
    // a periapsis of 1e11 m allows about 100 km.
    ExpectReadoutMatches(solar, solar.periapsis * 1e-6 + 1, "around the Sun, on rails");
}

TEST_F(FlightFeedback, WithoutGravityTheOrbitLinesShowADashNeverNaN) {
    Launch(Design("orbiter.json"));
    controller->orbitInfo = true;
    State().rules.noGravity = true;
    const double r = Earth().radius + 90000;
    Place({0, r, 0}, {-2000, 300, 0});
    Frames(3);
    const std::string text = controller->view.readout;
    const std::string dash(Texts().Get("readout.none"));
    // Counts each place the dash text occurs. Three are expected, one for each orbit line, so a
    // dash elsewhere in the readout would break the count.
    std::size_t n = 0;
    for (std::size_t at = text.find(dash); at != std::string::npos; at = text.find(dash, at + 1))
        ++n;
    EXPECT_EQ(n, 3u) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

TEST_F(FlightFeedback, ACrashBurstsSaysSoAndTheThrottleShowsWhatIsLeft) {
    Launch(Design("orbiter.json"));
    const Double3 pad = Main().GetGlobalPosition();
    // Positions are measured from the planet's centre, so the normalised pad position points
    // straight up.
    const Double3 up = pad * (1 / pad.magnitude2d());
    parts::Vessel& v = Main().GetVessel();
    parts::SetThrottle(v, parts::MakeThrottle(true, 1));
    Frames(1);
    EXPECT_TRUE(controller->view.hasEngine);
    // 200 m/s straight down from 150 m above the pad.
    Place(pad + up * 150, up * -200);
    // At 200 m/s the 150 m take about 0.75 s, or 45 frames at 60 a second; 120 leaves room and
    // still ends the loop if nothing breaks.
    int frames = 0;
    while (controller->explosions.Bursts().empty() && frames++ < 120) Frames(1);
    ASSERT_FALSE(controller->explosions.Bursts().empty()) << "nothing broke at 200 m/s";
    Frames(2);
    const std::string said = messages.Text();
    const texts::MessageTable& t = Texts();
    // How many parts break is not fixed, so any of the three crash messages will do. The plural
    // one is searched for with its count left empty.
    const bool crashText = said == t.Get("crash.onePart") || said == t.Get("crash.vesselLost") ||
                           said.find(t.Format("crash.parts", {""})) != std::string::npos;
    EXPECT_TRUE(crashText) << said;
    // Sparks fly out from the burst and are gone once the effect has played.
    const double born = controller->explosions.Bursts().front().born;
    EXPECT_FALSE(controller->explosions.Sparks(State().positionOffset, born + 0.2).empty());
    EXPECT_TRUE(controller->explosions.Sparks(State().positionOffset, born + 2).empty());
    // The throttle reads what the craft has now.
    if (VesselFlight* main = controller->MainFlight()) {
        const bool engines = !main->GetVessel().partsManager.engineModules.empty();
        EXPECT_EQ(controller->view.hasEngine, engines);
    } else {
        // The crash may leave no main craft at all; the readout must then fall back to no engine
        // and zero throttle.
        EXPECT_FALSE(controller->view.hasEngine);
        EXPECT_EQ(controller->view.throttleRaw, 0);
    }
    // Wreckage may go on breaking; each burst is forgotten 8 s after it began.
    Frames(int(8.5 * 60));
    // The 510 frames just run make 8.5 s, half a second beyond a burst's life. Newer bursts may be
    // in the list, so it is the birth time that is compared, and front() is read only when the
    // list is not empty.
    ASSERT_FALSE(controller->explosions.Bursts().empty() &&
                 controller->explosions.Bursts().front().born == born);
    for (const auto& b : controller->explosions.Bursts())
        EXPECT_LE(State().sceneTime - b.born, flight::Explosions::kLifetimeSeconds);
}

TEST_F(FlightFeedback, ThrottleOfACraftWithoutEnginesReadsNoEngine) {
    Launch(kPodAndChute);
    // Throttle on and full, so the readout can say "no engine" only because the craft has none.
    parts::SetThrottle(Main().GetVessel(), parts::MakeThrottle(true, 1));
    Frames(1);
    EXPECT_FALSE(controller->view.hasEngine);
}

TEST_F(FlightFeedback, TheStageKeyUsesTheParachuteAndSpeaksEveryRefusal) {
    Launch(kPodAndChute);
    ASSERT_EQ(Chutes().size(), 1u);
    parts::ParachuteModule& chute = *Chutes().front();
    const Double3 pad = Main().GetGlobalPosition();
    const Double3 up = pad * (1 / pad.magnitude2d());
    const texts::MessageTable& t = Texts();
    const double air = Earth().atmosphereData.atmosphereHeightM;
    using S = parts::ParachuteModule::State;
    struct Case {
        const char* what;
        double height, speed;
        std::string said;
        S after;
    };
    // The limits come from the parachute itself and go through the game's own number formatting,
    // so the expected messages follow the part's data.
    const std::string fast = design::FloatText(chute.maxDeployVelocity);
    const std::string high = design::FloatText(float(chute.minDeployHeight));
    // The order matters, because one parachute goes through all the cases. The refusals that
    // expect it packed come before the case that opens it, and the last case needs the half-open
    // canopy left by the one before.
    const Case cases[] = {
        {"above the air", air * 0.9, 100, std::string(t.Get("parachute.vacuum")), S::Packed},
        {"too high", chute.minDeployHeight + 1500, 100, t.Format("parachute.tooHigh", {high}),
         S::Packed},
        {"too fast", 2000, chute.maxDeployVelocity + 60, t.Format("parachute.tooFast", {fast}),
         S::Packed},
        {"too slow", 2000, 1, std::string(t.Get("parachute.tooSlow")), S::Packed},
        {"deploys", 2000, 100, std::string(t.Get("parachute.half")), S::SemiDeployed},
        // Half open above 500 m: the second press is refused, the canopy stays half open.
        {"full, too high", 1500, 100, std::string(t.Get("parachute.fullTooHigh")), S::SemiDeployed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(pad + up * c.height, up * -c.speed);
        Frames(1);
        // Overwrites the previous message. A key press that says nothing leaves the "-" standing
        // and fails the check, instead of passing on old text.
        MsgController::ShowMsg("-");
        Key("space");
        EXPECT_EQ(messages.Text(), c.said);
        EXPECT_EQ(chute.GetState(), c.after);
    }
}

TEST_F(FlightFeedback, TheMenuPausesTheFlightAndItResumesExactly) {
    // The same burn twice, once with the menu open in the middle; compared physics step by step.
    auto fly = [this](bool withPause) {
        Launch(Design("orbiter.json"));
        std::vector<std::pair<Double3, Double3>> steps;
        // Records the state ahead of each physics step. Comparing by step and not by frame lets
        // the two runs differ in frame count.
        controller->beforeStep = [this, &steps] {
            steps.emplace_back(Main().GetGlobalPosition(), Main().GetGlobalVelocity());
        };
        controller->SetThrottleLevel(1);
        controller->ToggleThrottle();
        controller->ActivateStage();
        Frames(90);
        if (withPause) {
            Tap("Menu Button");
            EXPECT_TRUE(controller->paused);
            const double time = controller->GlobalTime();
            const std::size_t count = steps.size();
            Frames(120);
            EXPECT_EQ(controller->GlobalTime(), time) << "game time stands still";
            EXPECT_EQ(steps.size(), count) << "no physics step while paused";
            Tap("Menu Button");
            EXPECT_FALSE(controller->paused);
        }
        Frames(120);
        // The callback refers to the local list, so it has to be removed before the lambda
        // returns.
        controller->beforeStep = nullptr;
        return steps;
    };
    const auto twin = fly(false);
    const auto paused = fly(true);
    ASSERT_GT(paused.size(), 150u);
    // The two menu taps run six frames of their own, in which the paused flight may take a few
    // extra steps; ten are allowed for.
    ASSERT_GE(twin.size(), paused.size() - 10);
    const std::size_t n = std::min(twin.size(), paused.size());
    // Compared for exact equality over the steps both runs have, since a pause must not change
    // even a rounding error. The first step that differs ends the test.
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(paused[i].first.x, twin[i].first.x) << "step " << i;
        ASSERT_EQ(paused[i].first.y, twin[i].first.y) << "step " << i;
        ASSERT_EQ(paused[i].second.x, twin[i].second.x) << "step " << i;
        ASSERT_EQ(paused[i].second.y, twin[i].second.y) << "step " << i;
    }
}

TEST_F(FlightFeedback, TheTutorialEntryAsksBeforeLeavingTheFlight) {
    Launch(Design("orbiter.json"));
    Warning dialog;
    Ref::warning = &dialog;
    Tap("Menu Button");
    Tap("Tutorial Button");
    ASSERT_TRUE(dialog.Visible());
    EXPECT_FALSE(Ref::openTutorial) << "nothing left before the player says so";
    EXPECT_NE(dialog.WarningText().find("\r\n"), std::string::npos) << "the '/' breaks the line";
    // Escape is the dialog's cancel key; the flight's own Escape (leave) waits while it shows.
    std::vector<std::string> loads;
    // Records the scene changes asked for, in place of the loader, so an Escape that got through
    // to the flight would show up as an entry.
    Ref::sceneLoader = [&loads](std::string_view name) { loads.emplace_back(name); };
    Key("escape");
    // The message is evaluated only when the check fails, and then the list has a first entry to
    // read.
    EXPECT_TRUE(loads.empty()) << loads.front();
    Ref::sceneLoader = nullptr;
    // The answer is given directly and followed by 0.2 s of dialog time before its outcome is
    // checked; Confirm below is handled alike.
    dialog.Cancel();
    dialog.Update(0.2f);
    EXPECT_FALSE(dialog.Visible());
    EXPECT_FALSE(Ref::openTutorial);
    EXPECT_TRUE(controller->HasMainVessel());

    // No tap on the menu button comes first: the menu is still open after the cancelled question.
    Tap("Tutorial Button");
    ASSERT_TRUE(dialog.Visible());
    dialog.Confirm();
    dialog.Update(0.2f);
    EXPECT_TRUE(Ref::openTutorial);
}

// Time warp on the pad holds the stage key: it says so instead of doing nothing.
TEST_F(FlightFeedback, TheStageKeyDuringTimeWarpSaysWhyItWaits) {
    Launch(Design("orbiter.json"));
    // A single warp step is enough to hold staging; the assertion below makes sure the warp has
    // really begun before the stage is tried.
    controller->AccelerateTime();
    Frames(2);
    ASSERT_TRUE(State().timeWarping);
    controller->ActivateStage();
    Frames(1);
    EXPECT_EQ(messages.Text(), Texts().Get("part.warp"));
}

}  // namespace
}  // namespace apo::game
