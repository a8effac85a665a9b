// Saving a running flight world and loading it into a fresh one: vessels on rails, in real time
// in the moving frame, parked and unloaded; the launch into a saved world; the persistent save.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "flight/flight_fixture.h"
#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using orbits::Double3;
using parts::FlightWorld;
using parts::Vessel;
using parts::VesselFlight;
using State = VesselFlight::State;
using GameSave = GameSaving::GameSave;

// Measures in the orbital plane alone: z takes no part, so a difference in z would go unnoticed by
// the checks that use this.
double Distance(const Double3& a, const Double3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Two-body motion by classical Runge-Kutta, an independent reference for the conics.
Double3 Integrate(Double3 p, Double3 v, double mu, double seconds) {
    // The step count is fixed and the step length follows from it: 900 s gives steps of 0.225 s.
    // For zero seconds h is 0, every increment vanishes and the start point comes back unchanged.
    const int steps = 4000;
    const double h = seconds / steps;
    auto acc = [mu](const Double3& r) {
        // Multiplying the position by -mu / d^3 gives a pull of mu / d^2 towards the centre at the
        // origin. The position must not be the centre itself, or this divides by zero.
        const double d = std::hypot(r.x, r.y);
        const double k = -mu / (d * d * d);
        return Double3{r.x * k, r.y * k, 0};
    };
    auto add = [](const Double3& a, const Double3& b, double s) {
        return Double3{a.x + b.x * s, a.y + b.y * s, 0};
    };
    for (int i = 0; i < steps; ++i) {
        // Position and velocity are advanced as one system: the p slopes are velocities, the v
        // slopes accelerations. Each later stage takes both from the stage before it, so the four
        // lines depend on their order.
        const Double3 k1v = acc(p), k1p = v;
        const Double3 k2v = acc(add(p, k1p, h / 2)), k2p = add(v, k1v, h / 2);
        const Double3 k3v = acc(add(p, k2p, h / 2)), k3p = add(v, k2v, h / 2);
        const Double3 k4v = acc(add(p, k3p, h)), k4p = add(v, k3v, h);
        // The nested adds give the weights 1, 2, 2, 1 over 6: the two outer slopes are summed,
        // then twice the sum of the middle ones is added. All slopes are already fixed here, so
        // updating p before v does no harm.
        p = add(p, add(add(k1p, k4p, 1), add(k2p, k3p, 1), 2), h / 6);
        v = add(v, add(add(k1v, k4v, 1), add(k2v, k3v, 1), 2), h / 6);
    }
    return p;
}

// Holds what outlives a single flight world in a test. Worlds are built on the same solar system,
// and the scenes made for them share one warp phase and one camera distance, so a value left by
// saving is still there when loading begins.
class GameSaveFlight : public ::testing::Test {
  protected:
    // Must stay declared before earth, which is looked up in it during member initialisation.
    std::unique_ptr<orbits::SolarSystem> system = parts::test::StockSystem();
    const orbits::CelestialBodyData* earth = system->Find("Earth");
    int phase = 0;
    float camDistance = 23;

    std::unique_ptr<FlightWorld> Launched() {
        return parts::test::LaunchOrFail(*system, parts::test::StockParts(),
                                         parts::test::StockDesign("hopper.json"));
    }
    std::unique_ptr<FlightWorld> Empty() {
        return std::make_unique<FlightWorld>(*system, parts::test::StockParts());
    }
    // The scene holds plain pointers to the world and to this fixture's members, so it must not
    // outlive them. Loading writes through the same pointers that saving reads.
    GameSaving::Scene SceneOf(FlightWorld& world) {
        GameSaving::Scene s;
        s.world = &world;
        s.timewarpPhase = &phase;
        s.cameraDistanceGame = &camDistance;
        return s;
    }
    // The save taken after the vessel stood on the pad at rest.
    GameSave PadSave() {
        // The world ends with this function; the returned record has to stand on its own, and the
        // tests load it into other worlds.
        auto world = Launched();
        return GameSaving::GetGameSaveData(SceneOf(*world), "pad");
    }
    Double3 Pad() const {
        // Finds the point 450 to the left of the top of the surface circle. With a radius of
        // 315000, y is the root of 315000^2 - 450^2, about 314999.68.
        const double r = earth->radius;
        return {-450, std::sqrt(r * r - 450 * 450), 0};
    }
};

// The first world is gone before the second is built, so the orbit can come back through the saved
// text alone. The loaded conic is then compared with numerical integration rather than with the
// game's own orbit code.
TEST_F(GameSaveFlight, VesselInOrbitComesBackOnRailsOnTheSameConic) {
    GameSave save;
    const Double3 p{1000, 415000, 0}, v{-1650, 60, 0};
    {
        auto world = Launched();
        Vessel* vessel = world->State().mainVessel;
        ASSERT_TRUE(vessel);
        // The origin moves first, so that the vessel is placed at the centre of the scene and not
        // hundreds of kilometres away from it.
        world->ReCenterOrigin(p);
        world->PlaceBodyAt(*vessel, p);
        vessel->Body()->SetLinearVelocity({float(v.x), float(v.y)});
        world->globalTime = 5000;
        // Warping is what puts the vessel on rails, as the assertion below confirms. The phase is
        // a variable of the fixture and is set by hand beside it.
        world->EnterTimeWarpMode();
        phase = 3;
        ASSERT_EQ(world->MainFlight()->state, State::OnRails);
        save = GameSaving::GetGameSaveData(SceneOf(*world), "orbit");
    }
    ASSERT_EQ(save.vessels.size(), 1u);
    const auto& saved = save.vessels[0];
    EXPECT_EQ(saved.state, State::OnRails);
    EXPECT_EQ(saved.adress, "Earth");
    EXPECT_LT(Distance(saved.globalPosition, p), 0.5);
    EXPECT_LT(Distance(saved.globalVelocity, v), 0.01);

    // Through the text, as the game stores it.
    auto read = GameSave::Parse(save.ToJsonString());
    ASSERT_TRUE(read);
    // Cleared so that the 3 expected after loading can come from nowhere but the save.
    phase = 0;
    auto world = Empty();
    ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), *read));
    VesselFlight* flight = world->MainFlight();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->state, State::OnRails);
    EXPECT_EQ(phase, 3);
    EXPECT_TRUE(world->State().timeWarping);
    EXPECT_EQ(world->globalTime, 5000);
    ASSERT_FALSE(flight->orbits.empty());
    // The reference starts from the saved position and velocity, not from p and v, so rounding
    // while the vessel was set up does not count against the loaded orbit. Time 0 checks the
    // starting point, the later times the shape and the timing of the conic.
    for (double later : {0.0, 300.0, 900.0}) {
        const Double3 reference =
            Integrate(saved.globalPosition, saved.globalVelocity, earth->mass, later);
        EXPECT_LT(Distance(flight->orbits.front().GetPosOut(5000 + later), reference), 1.0)
            << later << " s later";
    }
}

// The global velocity is the sum of the frame's velocity and the body's own. Both shares must come
// back, along with attitude, spin, mass, joints and module data.
TEST_F(GameSaveFlight, RealTimeVesselKeepsItsVelocityInTheMovingFrame) {
    GameSave save;
    Double3 position;
    std::string modules;
    float mass = 0;
    std::size_t partCount = 0, jointCount = 0;
    {
        auto world = Launched();
        Vessel* vessel = world->State().mainVessel;
        ASSERT_TRUE(vessel);
        // Some fuel is drawn first, so the parts differ from a freshly built design; a load that
        // rebuilt the rocket with default contents would fail on the mass and on the module text.
        ASSERT_TRUE(vessel->partsManager.TakeFromAllFuelGrups(0.3));
        vessel->partsManager.UpdateCenterOfMass();
        world->OffsetSceneVelocity({50, 100});
        physics::Body* body = vessel->Body();
        body->SetTransform(body->Position(), 30);
        body->SetLinearVelocity({3, 20});
        body->SetAngularVelocityDeg(12);
        position = world->MainFlight()->GetGlobalPosition();
        mass = body->Mass();
        partCount = vessel->partsManager.parts.size();
        jointCount = GameSaving::GetPartsJointsSave(vessel->partsManager.parts).size();
        save = GameSaving::GetGameSaveData(SceneOf(*world), "moving");
        for (const auto& s : GameSaving::GetPartsSaveData(vessel->partsManager.parts))
            modules += s.ToJson().dump();
    }
    ASSERT_EQ(save.vessels.size(), 1u);
    EXPECT_EQ(save.mainVesselId, 0);
    // The frame moves at (50, 100) and the body at (3, 20) within it, which makes (53, 120).
    EXPECT_LT(Distance(save.vessels[0].globalVelocity, {53, 120, 0}), 1e-3);
    EXPECT_EQ(save.vessels[0].joints.size(), jointCount);
    // Without this, a rocket with no joints would pass the joint comparisons as 0 equal to 0.
    EXPECT_GT(jointCount, 0u);

    // An extra save in front of each part's list (a module this build lacks): saves pair with
    // modules from the end, so every module still gets its own, and the extra one is written
    // back where it was.
    std::string withGone;
    // For a part with modules A and B the saves become Gone, A, B. Paired from the end, B meets B
    // and A meets A, and Gone is left over. The text collected here is what saving the loaded
    // vessel must give.
    for (auto& part : save.vessels[0].parts) {
        part.moduleSaves.insert(part.moduleSaves.begin(), parts::Module::Save{"Gone", {}});
        withGone += part.ToJson().dump();
    }
    // Makes sure the extra saves really changed the text; otherwise the last comparison would
    // prove nothing about them.
    ASSERT_NE(withGone, modules);

    auto world = Empty();
    ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), save));
    VesselFlight* flight = world->MainFlight();
    ASSERT_TRUE(flight);
    Vessel& vessel = flight->GetVessel();
    EXPECT_EQ(flight->state, State::RealTime);
    // The total of (53, 120) must split as it did before: the frame takes back exactly (50, 100)
    // and the body keeps (3, 20).
    EXPECT_EQ(world->State().velocityOffset.x, 50);
    EXPECT_EQ(world->State().velocityOffset.y, 100);
    EXPECT_NEAR(vessel.Body()->LinearVelocity().x, 3, 1e-4);
    EXPECT_NEAR(vessel.Body()->LinearVelocity().y, 20, 1e-4);
    EXPECT_LT(Distance(flight->GetGlobalVelocity(), {53, 120, 0}), 1e-3);
    EXPECT_LT(Distance(flight->GetGlobalPosition(), position), 0.01);
    EXPECT_NEAR(vessel.Body()->AngleDeg(), 30, 1e-4);
    EXPECT_NEAR(vessel.Body()->AngularVelocityDeg(), 12, 1e-4);
    EXPECT_EQ(vessel.partsManager.parts.size(), partCount);
    EXPECT_NEAR(vessel.Body()->Mass(), mass, 1e-4);
    EXPECT_EQ(GameSaving::GetPartsJointsSave(vessel.partsManager.parts).size(), jointCount);
    std::string loadedModules;
    for (const auto& s : GameSaving::GetPartsSaveData(vessel.partsManager.parts))
        loadedModules += s.ToJson().dump();
    EXPECT_EQ(loadedModules, withGone);
}

// One save holds a vessel for each case, and all are loaded together. An orbiting vessel saved as
// unloaded returns on rails, while a parked one saved as unloaded stays so.
TEST_F(GameSaveFlight, SavedStatesComeBackAsTheirLoadedForms) {
    struct Case {
        State saved;
        Double3 position;
        Double3 velocity;
        State loaded;
    };
    const Case cases[] = {
        {State::StationaryUnloaded, {20000, 320000, 0}, {}, State::StationaryUnloaded},
        {State::Stationary, {100, 315010, 0}, {}, State::Stationary},
        {State::OnRailsUnloaded, {0, 500000, 0}, {1400, 0, 0}, State::OnRails},
        {State::OnRails, {0, -600000, 0}, {-1200, 30, 0}, State::OnRails},
    };
    GameSave base = PadSave();
    ASSERT_EQ(base.vessels.size(), 1u);
    GameSave save = base;
    // A vessel at a body nobody knows first: it is skipped, and the main one is still found.
    save.vessels.insert(save.vessels.begin(), base.vessels[0]);
    save.vessels[0].adress = "Nowhere";
    // Index 1 counts entries of the saved list, including the one that will be skipped. After
    // loading, the same vessel is at place 0 in the fleet, so the index cannot be used on the
    // fleet directly.
    save.mainVesselId = 1;
    for (const Case& c : cases) {
        auto v = base.vessels[0];
        v.state = c.saved;
        v.globalPosition = c.position;
        v.globalVelocity = c.velocity;
        save.vessels.push_back(v);
    }
    auto world = Empty();
    ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), save));
    const auto& vessels = world->GetFleet().Vessels();
    // Six entries were saved: the unknown body's, the main vessel's and the four cases. The first
    // is dropped, which leaves five.
    ASSERT_EQ(vessels.size(), 1 + std::size(cases));
    EXPECT_EQ(world->State().mainVessel, vessels[0].get());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Place 0 belongs to the main vessel, so case i is found at i + 1.
        VesselFlight* f = world->FlightOf(vessels[i + 1].get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->state, c.loaded) << i;
        EXPECT_EQ(f->GetVesselPlanet(), earth) << i;
        EXPECT_LT(Distance(f->GetGlobalPosition(), c.position), 1.0) << i;
        if (c.loaded == State::OnRails) {
            EXPECT_FALSE(f->orbits.empty()) << i;
            EXPECT_LT(Distance(f->GetGlobalVelocity(), c.velocity), 0.01) << i;
        } else {
            EXPECT_TRUE(f->orbits.empty()) << i;
        }
        // A vessel on rails keeps its physics body enabled; among these cases the body is off for
        // the unloaded parked vessel alone.
        EXPECT_EQ(f->GetVessel().Body()->Enabled(), c.loaded != State::StationaryUnloaded) << i;
    }
}

TEST_F(GameSaveFlight, NoMainVesselIsWrittenAsMinusOneAndLoadsWithoutOne) {
    GameSave save;
    {
        auto world = Launched();
        world->GetFleet().SetMainVessel(nullptr);
        save = GameSaving::GetGameSaveData(SceneOf(*world), "none");
    }
    EXPECT_EQ(save.mainVesselId, -1);
    EXPECT_EQ(save.vessels.size(), 1u);
    EXPECT_NE(save.ToJsonString().find(R"("mainVesselId":-1,)"), std::string::npos);
    auto world = Empty();
    // False here means that no main vessel was found, not that loading failed: the saved vessel is
    // in the fleet all the same.
    EXPECT_FALSE(GameSaving::LoadGame(SceneOf(*world), save));
    EXPECT_EQ(world->State().mainVessel, nullptr);
    EXPECT_EQ(world->GetFleet().Vessels().size(), 1u);
}

// A vessel whose position is not a number is dropped while saving, and the main and selected
// indices must count the vessels actually written, not those in the fleet.
TEST_F(GameSaveFlight, AVesselLostInNumbersIsLeftOutAndTheIndicesFollow) {
    GameSave save;
    {
        auto world = Launched();
        Vessel* first = world->State().mainVessel;
        std::string error;
        ASSERT_TRUE(world->Launch(parts::test::StockDesign("hopper.json"), &error)) << error;
        Vessel* second = world->State().mainVessel;
        ASSERT_NE(first, second);
        VesselFlight* lost = world->FlightOf(first);
        // The state is set along with the data, so that the broken position belongs to the state
        // the vessel is in.
        lost->state = State::Stationary;
        lost->stationaryData.posToPlane = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
        world->State().selectedVessel = second;
        save = GameSaving::GetGameSaveData(SceneOf(*world), "lost");
        // The fleet still holds both vessels, so the second has index 1 here, while the save, with
        // the first left out, must give it 0.
        EXPECT_EQ(GameSaving::GetVesselListIndex(SceneOf(*world), second), 1);
        EXPECT_EQ(GameSaving::GetVesselListIndex(SceneOf(*world), nullptr), -1);
    }
    ASSERT_EQ(save.vessels.size(), 1u);
    EXPECT_EQ(save.mainVesselId, 0);
    EXPECT_EQ(save.selectedVesselId, 0);
    auto read = GameSave::Parse(save.ToJsonString());
    ASSERT_TRUE(read);
    auto world = Empty();
    EXPECT_TRUE(GameSaving::LoadGame(SceneOf(*world), *read));
}

TEST_F(GameSaveFlight, AbsurdNumbersLoadFlyAndSaveAgainWithoutHarm) {
    const GameSave base = PadSave();
    // 1e12 still fits a float, 1e39 is past the float limit of about 3.4e38, and 1e300 fits a
    // double but overflows when squared. Conversions and distance sums are thus strained
    // separately.
    for (double big : {1e12, 1e39, 1e300}) {
        for (State state : {State::RealTime, State::OnRails, State::Stationary}) {
            GameSave save = base;
            auto v = base.vessels[0];
            v.globalPosition = {big, big, 0};
            v.globalVelocity = {big, -big, 0};
            v.state = state;
            v.rotation = 1e30f;
            v.angularVelocity = 1e30f;
            save.vessels.push_back(v);
            // The main vessel gets an extreme velocity too, so the trouble is not confined to a
            // bystander.
            save.vessels[0].globalVelocity = {1e300, 0, 0};
            auto world = Empty();
            // The result is ignored on purpose: what counts is that the world can step and be
            // saved afterwards, whatever the load reported.
            GameSaving::LoadGame(SceneOf(*world), save);
            for (int i = 0; i < 5; ++i) world->Step();
            const std::string again =
                GameSaving::GetGameSaveData(SceneOf(*world), "again").ToJsonString();
            // JSON has no form for infinity or NaN, so a number of that kind leaking into the new
            // save could make its text unreadable.
            EXPECT_TRUE(GameSave::Parse(again)) << big << " " << int(state);
        }
    }
}

// Works on the saved records alone, without a flight world. Old vessels in a box around the pad
// are removed, nearby ones stay as they are, and those far off or at another body are switched to
// an unloaded state.
TEST(GameSaveLaunch, OldRocketOnThePadMakesWayAndDistantOnesUnload) {
    const Double3 pad{-450, 314999.7, 0};
    struct Case {
        const char* what;
        const char* adress;
        double dx, dy;
        State state;
        Double3 velocity;
        // When this is false the vessel is gone and the after state is not looked at; the table
        // still needs a value there.
        bool kept;
        State after;
    };
    // The cases sit close to the limits. 600 and 800 make exactly 1000 m, which still counts as
    // near, while 1001 m is far. Far off, a velocity of (1, -1), about 1.41 in size, passes as
    // resting and 1.5 as moving. The same coordinates at another body are neither on the pad nor
    // near it.
    const Case cases[] = {
        {"standing on the pad", "Earth", 0, 3, State::RealTime, {}, false, State::RealTime},
        {"just inside the box", "Earth", -9.9, 39.9, State::RealTime, {}, false, State::RealTime},
        {"parked on the pad",
         "Earth",
         2,
         -5,
         State::StationaryUnloaded,
         {},
         false,
         State::RealTime},
        {"15 m to the side", "Earth", 15, 0, State::RealTime, {}, true, State::RealTime},
        {"above the box", "Earth", 0, 45, State::RealTime, {}, true, State::RealTime},
        {"1000 m away", "Earth", 600, 800, State::RealTime, {}, true, State::RealTime},
        {"far and moving",
         "Earth",
         1001,
         0,
         State::RealTime,
         {1.5, 0, 0},
         true,
         State::OnRailsUnloaded},
        {"far and resting",
         "Earth",
         1001,
         0,
         State::RealTime,
         {1, -1, 0},
         true,
         State::StationaryUnloaded},
        {"same spot, other body",
         "Moon",
         0,
         0,
         State::RealTime,
         {},
         true,
         State::StationaryUnloaded},
        {"in orbit",
         "Earth",
         0,
         100000,
         State::OnRails,
         {2000, 0, 0},
         true,
         State::OnRailsUnloaded},
        {"parked", "Earth", 5000, 0, State::Stationary, {}, true, State::StationaryUnloaded},
    };
    for (const Case& c : cases) {
        GameSave save;
        GameSaving::VesselSave v;
        v.adress = c.adress;
        v.globalPosition = {pad.x + c.dx, pad.y + c.dy, 0};
        v.globalVelocity = c.velocity;
        v.state = c.state;
        // The second copy is moved to another body and must survive each case, which shows that
        // clearing the pad takes out the right entry.
        save.vessels = {v, v};
        save.vessels[1].adress = "Mars";
        save.mainVesselId = 0;
        GameSaving::PrepareForLaunch(save, "Earth", pad);
        ASSERT_EQ(save.vessels.size(), c.kept ? 2u : 1u) << c.what;
        EXPECT_EQ(save.vessels.back().adress, "Mars") << c.what;
        if (c.kept) {
            EXPECT_EQ(save.vessels[0].state, c.after) << c.what;
        }
        // The main vessel is cleared even when the old one stays, since the rocket about to be
        // launched takes its place.
        EXPECT_EQ(save.mainVesselId, -1) << c.what;
    }
}

TEST_F(GameSaveFlight, LaunchIntoTheSavedWorldKeepsTheNeighbourInPlace) {
    GameSave save = PadSave();
    ASSERT_EQ(save.vessels.size(), 1u);
    const auto onPad = save.vessels[0];
    auto aside = onPad;
    aside.globalPosition.x += 15;
    auto far = onPad;
    far.globalPosition.x += 5000;
    // The first of the three must vanish, the second at 15 m stays in real time and the third at
    // 5000 m is unloaded. The fleet then holds aside at 0 and far at 1.
    save.vessels = {onPad, aside, far};
    save.globalTime = 777;
    // Warp is set both in the save and in the running scene; a launch has to start at normal speed
    // whichever of the two is looked at.
    save.timeWarpPhase = 4;
    phase = 4;

    auto world = Empty();
    GameSaving::LoadForLaunch(SceneOf(*world), save, Pad());
    EXPECT_EQ(phase, 0);
    EXPECT_FALSE(world->State().timeWarping);
    EXPECT_EQ(world->globalTime, 777);
    EXPECT_EQ(world->State().mainVessel, nullptr);
    ASSERT_EQ(world->GetFleet().Vessels().size(), 2u);
    // These pointers are taken before the launch and used after it. The fleet holds its vessels
    // through smart pointers, so adding the rocket to the list does not move them.
    Vessel* neighbour = world->GetFleet().Vessels()[0].get();
    Vessel* distant = world->GetFleet().Vessels()[1].get();
    std::string error;
    Vessel* rocket = world->Launch(parts::test::StockDesign("hopper.json"), &error);
    ASSERT_TRUE(rocket) << error;
    EXPECT_EQ(world->State().mainVessel, rocket);
    EXPECT_EQ(world->FlightOf(neighbour)->state, State::RealTime);
    EXPECT_EQ(world->FlightOf(distant)->state, State::StationaryUnloaded);
    // The launch moved the origin to the pad again: the neighbour did not jump.
    EXPECT_LT(Distance(world->FlightOf(neighbour)->GetGlobalPosition(), aside.globalPosition),
              0.01);
    EXPECT_LT(Distance(world->FlightOf(distant)->GetGlobalPosition(), far.globalPosition), 0.01);
}

TEST_F(GameSaveFlight, PersistentSaveKeepsAnUnreadableTextBeforeWritingANewOne) {
    auto store = prefs::PreferenceStore::InMemory();
    EXPECT_FALSE(GameSave::LoadPersistant(*store));
    store->SetString("PersistantGameSave", "{\"vessels\": [broken");
    // Loading the same broken text twice must not keep it twice; the key count further down would
    // show a second copy.
    EXPECT_FALSE(GameSave::LoadPersistant(*store));
    EXPECT_FALSE(GameSave::LoadPersistant(*store));
    auto world = Launched();
    GameSave::UpdatePersistantSave(SceneOf(*world), *store);
    GameSave::UpdatePersistantSave(SceneOf(*world), *store);
    EXPECT_EQ(store->GetString(std::string(GameSaving::kPersistantBackupKey), ""),
              "{\"vessels\": [broken");
    // One key for the new save and one for the broken text. The second update finds a readable
    // save and sets nothing aside.
    EXPECT_EQ(store->Keys().size(), 2u);
    auto loaded = GameSave::LoadPersistant(*store);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->saveName, "Persistant Game Save");
    EXPECT_EQ(loaded->mainVesselId, 0);
    EXPECT_EQ(loaded->vessels.size(), 1u);

    // A second unreadable text is kept beside the first.
    store->SetString("PersistantGameSave", "nonsense");
    // No load comes before this update, so the update itself must notice the unreadable text and
    // keep it. The keys are then the save and two kept texts.
    GameSave::UpdatePersistantSave(SceneOf(*world), *store);
    EXPECT_EQ(store->Keys().size(), 3u);
}

TEST(GameSavePersistant, DeletingErasesOnlyTheFlightAndTheLaunchHandOff) {
    // The calls without a store argument use the global one, so it is replaced by an empty store
    // in memory and the outcome does not depend on earlier contents.
    prefs::SetGlobal(prefs::PreferenceStore::InMemory());
    auto& store = prefs::Global();
    for (const char* key : {"PersistantGameSave", "ToLaunch", "BuildQuicksaves", "GameQuicksaves",
                            "PersistantGameSave.unreadable"})
        store.SetString(key, "{}");
    store.SetInt("infiniteFuel", 1);
    GameSave::DeletePersistant();
    EXPECT_FALSE(store.HasKey("PersistantGameSave"));
    EXPECT_FALSE(store.HasKey("ToLaunch"));
    // Designs, quicksaves, settings and what was kept aside are the player's and stay.
    for (const char* key :
         {"BuildQuicksaves", "GameQuicksaves", "PersistantGameSave.unreadable", "infiniteFuel"})
        EXPECT_TRUE(store.HasKey(key)) << key;
    // The text kept aside is still in the store, but loading does not fall back on it.
    EXPECT_FALSE(GameSave::LoadPersistant());
}

}  // namespace
}  // namespace apo::saving
