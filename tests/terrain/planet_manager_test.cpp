/*
 * Drives PlanetManager through a fake host to check how it loads a body and places the ground,
 * launch pad, atmosphere disc and scaled-down system relative to a movable origin. The fixture
 * builds a manager over the loaded content and ties it to the fake scene, which supplies crafts,
 * camera distance and time and records unloads and messages. Calls run both ways: tests call the
 * manager, the manager asks the scene, and the scene's OffsetScenePosition calls back into the
 * manager. Scene values therefore have to be set before the manager call that reads them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "terrain/planet_manager.h"
#include "terrain_fixtures.h"

namespace apo::terrain {
namespace {

using Body = orbits::CelestialBodyData;

// A stand-in for the flight scene: crafts, the floating origin, the camera and the messages.
class FakeScene : public PlanetHost {
  public:
    // Not owned: Make points it at each manager it builds. OffsetScenePosition dereferences it
    // without a check, so it must be set before that call.
    PlanetManager* manager = nullptr;
    std::vector<ChunkSet::Craft> crafts;
    // Indices into crafts, in the order of unloading. Nothing here clears it, so it holds all
    // unloads since the test began.
    std::vector<std::size_t> unloaded;
    // Position of the scene's origin in the body's frame; a thing's scene position is its own
    // position minus this.
    orbits::Double3 offset;
    float camera = 100;
    double time = 0;
    std::vector<std::string> messages;

    // Returns a copy, so a caller looping over it doesn't see the state changes UnloadCraft makes
    // meanwhile.
    std::vector<ChunkSet::Craft> Crafts() const override { return crafts; }
    // The entry is marked, not erased, so the indices of the crafts after it stay valid.
    void UnloadCraft(std::size_t i) override {
        unloaded.push_back(i);
        crafts[i].state = ChunkSet::Craft::State::Unloaded;
    }
    orbits::Double3 PositionOffset() const override { return offset; }
    void SetPositionOffset(const orbits::Double3& o) override { offset = o; }
    // The change is relative while UpdatePositionOffset takes the whole new offset, so the current
    // one is added first.
    void OffsetScenePosition(engine::Vec2 change) override {
        manager->UpdatePositionOffset(offset + orbits::Double3(change.x, change.y, 0));
    }
    float CameraDistance() const override { return camera; }
    double FrameTime() const override { return 0.02; }
    double GlobalTime() const override { return time; }
    void ShowMsg(const std::string& text) override { messages.push_back(text); }
};

class PlanetManagerTest : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without terrains,
    // which Make dereferences.
    void SetUp() override {
        ASSERT_TRUE(content.terrains);
        Make(orbits::kHomeBodyName);
    }
    // The old manager is destroyed before the new one is built, so two never share the scene. The
    // scene itself is not reset: crafts, offset and messages carry over.
    void Make(const std::string& start) {
        manager.reset();
        manager = std::make_unique<PlanetManager>(*content.system, *content.terrains, scene,
                                                  nullptr, start);
        scene.manager = manager.get();
        manager->Start();
    }
    const Body* Find(const char* name) { return content.system->Find(name); }

    const testing::Content& content = testing::LoadContent();
    // Declared before manager, so it is destroyed after it and the manager's host outlives it.
    FakeScene scene;
    std::unique_ptr<PlanetManager> manager;
};

TEST_F(PlanetManagerTest, SwitchingLoadsTheRingAndMovesTheOriginToTheFocusGrid) {
    const Body* earth = Find("Earth");
    const orbits::Double3 focus(1234.5, earth->radius + 2600.7, 0);
    // The craft sits exactly on the focus, so its unloading below comes from the change of body
    // and not from its distance.
    scene.crafts.push_back({ChunkSet::Craft::State::RealTime, focus, {}});
    manager->SwitchLocation(earth, focus, false, true, 0);
    EXPECT_EQ(manager->loadedPlanet(), earth);
    EXPECT_EQ(scene.offset, focus.roundTo1000());
    EXPECT_EQ(manager->chuncksHolder().position.y, static_cast<float>(-focus.roundTo1000().y));
    EXPECT_EQ(scene.unloaded.size(), 1u);  // a new body unloads every craft
    // Fully loaded: the ring was refined where... no craft counts once unloaded, so coarse.
    EXPECT_EQ(manager->chunks().activeChuncks().size(),
              static_cast<std::size_t>(content.terrains->Find(earth)->Length() /
                                       content.terrains->Find(earth)->Data().baseChunckSize));
    EXPECT_TRUE(manager->launchPad().shown);
    // The pad stands 28 above the radius on the y axis. The subtraction is done in double and
    // narrowed afterwards, which keeps digits a float of the full radius would lose.
    EXPECT_FLOAT_EQ(manager->launchPad().position.y,
                    static_cast<float>(earth->radius + 28 - scene.offset.y));
    EXPECT_FLOAT_EQ(manager->partsIntensity(), 1.7f);
}

TEST_F(PlanetManagerTest, FullLoadRefinesAroundCraftsThatStayLoaded) {
    const Body* earth = Find("Earth");
    const orbits::Double3 focus(0, earth->radius + 10, 0);
    manager->SwitchLocation(earth, focus, false, false, 0);
    // Added after the first switch, because a change of body would have unloaded it. The second
    // switch stays on Earth, so the full load still finds a craft to refine around.
    scene.crafts = {{ChunkSet::Craft::State::Stationary, focus, {}}};
    manager->SwitchLocation(earth, focus, false, true, 0);
    EXPECT_TRUE(scene.unloaded.empty());  // same body, exactly at the focus
    EXPECT_FALSE(manager->chunks().colliderChuncks().empty());
}

TEST_F(PlanetManagerTest, SameBodyStillUnloadsEveryCraftNotAtTheFocus) {
    const Body* earth = Find("Earth");
    const orbits::Double3 focus(0, earth->radius, 0);
    manager->SwitchLocation(earth, focus, false, false, 0);
    // Planar distances from the focus are 0, 0.001 and 0. The third craft differs by 5 in z alone
    // and stays, so index 1 is the one unloaded.
    scene.crafts = {{ChunkSet::Craft::State::RealTime, focus, {}},
                    {ChunkSet::Craft::State::RealTime, focus + orbits::Double3(0.001, 0, 0), {}},
                    {ChunkSet::Craft::State::RealTime, focus + orbits::Double3(0, 0, 5), {}}};
    manager->SwitchLocation(earth, focus, false, false, 0);
    EXPECT_EQ(scene.unloaded, std::vector<std::size_t>{1});  // planar distance only
}

TEST_F(PlanetManagerTest, SwitchMessagesOnlyBetweenParentAndChild) {
    const Body* earth = Find("Earth");
    const Body* moon = Find("Moon");
    const Body* mars = Find("Mars");
    manager->SwitchLocation(earth, {}, true, false, 0);
    EXPECT_TRUE(scene.messages.empty());  // no body before
    manager->SwitchLocation(moon, {}, true, false, 0);
    EXPECT_EQ(scene.messages, std::vector<std::string>{"Entered Moon sphere of influence"});
    scene.messages.clear();
    manager->SwitchLocation(earth, {}, true, false, 0);
    EXPECT_EQ(scene.messages, std::vector<std::string>{"Left Moon sphere of influence"});
    scene.messages.clear();
    // This step asks for messages and gets none, as neither Earth nor Mars is the other's parent.
    // The next one passes false and would be silent whatever the relation.
    manager->SwitchLocation(mars, {}, true, false, 0);
    manager->SwitchLocation(moon, {}, false, false, 0);
    EXPECT_TRUE(scene.messages.empty());
}

TEST_F(PlanetManagerTest, LaunchPadStandsOnTheStartBodyWhateverItsName) {
    // Rebuilds the manager with another start body, showing that the pad follows the name given to
    // the constructor.
    Make("Mars");
    manager->SwitchLocation(Find("Earth"), {}, false, false, 0);
    EXPECT_FALSE(manager->launchPad().shown);
    manager->SwitchLocation(Find("Mars"), {}, false, false, 0);
    EXPECT_TRUE(manager->launchPad().shown);
}

TEST_F(PlanetManagerTest, AtmosphereDiscForTheLoadedBody) {
    const Body* earth = Find("Earth");
    manager->SwitchLocation(earth, {}, false, false, 0);
    const auto& a = earth->atmosphereData;
    const AtmosphereDisc& disc = manager->atmosphereRenderer();
    EXPECT_TRUE(disc.shown);
    const double drawn = a.atmosphereHeightM * a.gradientHightMultiplier;
    EXPECT_FLOAT_EQ(disc.scale, static_cast<float>(drawn + earth->radius));
    // Equals (radius + drawn) / drawn, the disc's full radius counted in drawn heights: a radius
    // of 300 with a drawn height of 100 would give 400 / 100 = 4.
    EXPECT_FLOAT_EQ(disc.uv0Vertex0.x, static_cast<float>(earth->radius / drawn) + 1);
    EXPECT_FLOAT_EQ(manager->atmosphereMesh().uv0[0].x, disc.uv0Vertex0.x);
    EXPECT_EQ(disc.sortingLayer, "Back");
    EXPECT_EQ(disc.orderInLayer, 0);
    ASSERT_EQ(disc.texture.size(), 30u);

    // A body without air hides the disc and leaves its texture alone.
    const auto texture = disc.texture;
    manager->SwitchLocation(Find("Moon"), {}, false, false, 0);
    EXPECT_FALSE(manager->atmosphereRenderer().shown);
    EXPECT_EQ(manager->atmosphereRenderer().texture, texture);
}

TEST_F(PlanetManagerTest, ZeroAtmosphereHeightOrMultiplierShowsNoDisc) {
    // Pass 0 zeroes the height and pass 1 the multiplier. Either makes their product zero, and
    // dividing the radius by it would give infinity, hence the isfinite checks.
    for (int which = 0; which < 2; ++which) {
        Body odd = *Find("Earth");
        odd.bodyName = "Odd";
        if (which == 0)
            odd.atmosphereData.atmosphereHeightM = 0;
        else
            odd.atmosphereData.gradientHightMultiplier = 0;
        manager->SwitchLocation(&odd, {}, false, false, 0);
        EXPECT_FALSE(manager->atmosphereRenderer().shown);
        EXPECT_TRUE(std::isfinite(manager->atmosphereRenderer().uv0Vertex0.x));
        EXPECT_TRUE(std::isfinite(manager->atmosphereMesh().uv0[0].x));
        // The stand-in sphere for an unknown body still has a ground.
        EXPECT_FALSE(manager->chunks().activeChuncks().empty());
    }
}

TEST_F(PlanetManagerTest, SkyFadeFollowsTheCameraDistance) {
    const Body* earth = Find("Earth");
    const auto& a = earth->atmosphereData;
    struct Case {
        float camera, amount;
    };
    // The amount is 0 up to a distance of 500 and 1 from 80000. The last case is halfway, (40250 -
    // 500) / (80000 - 500) = 0.5, and raising that to 0.3 gives about 0.81.
    const Case cases[] = {{8, 0},
                          {500, 0},
                          {80000, 1},
                          {2.5e10f, 1},
                          {40250, static_cast<float>(std::pow(0.5, 0.3))}};
    for (const Case& c : cases) {
        // Set before the switch, which works out the fade from it even when Earth is already
        // loaded.
        scene.camera = c.camera;
        manager->SwitchLocation(earth, {}, false, false, 0);
        // The amount is scaled by the body's maximum, and the colour moves from closeColor towards
        // farColor by that product, so farColor is reached in full just when the maximum is 1.
        const float f = c.amount * a.maxAtmosphereFade;
        EXPECT_NEAR(manager->terrainFadeStrength(), f, 1e-6) << c.camera;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(manager->atmosphereRenderer().color[i],
                        a.closeColor[i] + (a.farColor[i] - a.closeColor[i]) * f, 1e-6);
    }
}

TEST_F(PlanetManagerTest, OffsetWithTheSameXAndYChangesNothing) {
    manager->SwitchLocation(Find("Earth"), {5000, 320000, 0}, false, false, 0);
    const Vec3 pad = manager->launchPad().position;
    // A change in z alone is dropped entirely: the new z is not even stored, so the offset keeps z
    // at 0.
    manager->UpdatePositionOffset(scene.offset + orbits::Double3(0, 0, 42));
    EXPECT_EQ(scene.offset.z, 0);
    EXPECT_EQ(manager->launchPad().position, pad);
    // Moving the origin by +2000 in x shifts what stands in the scene by -2000.
    manager->UpdatePositionOffset(scene.offset + orbits::Double3(2000, 0, 0));
    EXPECT_FLOAT_EQ(manager->launchPad().position.x, pad.x - 2000);
}

TEST_F(PlanetManagerTest, FrameStepRefinesAroundCraftsAndRestoresPlacement) {
    const Body* earth = Find("Earth");
    const orbits::Double3 spot(0, earth->radius + 100, 0);
    manager->SwitchLocation(earth, spot, false, false, 0);
    // Placed after the switch so that loading a new body doesn't unload it; Update then reads it
    // from the scene.
    scene.crafts = {{ChunkSet::Craft::State::RealTime, spot, {}}};
    manager->Update();
    EXPECT_FALSE(manager->chunks().colliderChuncks().empty());
    // Someone moved the origin behind the manager's back: the next frame puts things right.
    scene.offset = scene.offset + orbits::Double3(0, 2000, 0);
    // Writing scene.offset directly bypasses UpdatePositionOffset, so holder and chunks still
    // stand by the old offset until this call places them again.
    manager->Update();
    EXPECT_EQ(manager->chuncksHolder().position.y, static_cast<float>(-scene.offset.y));
    for (const Chunk* c : manager->chunks().colliderChuncks())
        EXPECT_NEAR(c->chunckNode.localPosition.y, c->origin.y - scene.offset.y, 1e-3);
}

TEST_F(PlanetManagerTest, ScaledSpaceHoldsEveryBodyInTreeOrder) {
    const auto& planets = manager->lowRezPlanets().planets;
    ASSERT_EQ(planets.size(), content.system->bodies().size());
    for (std::size_t i = 0; i < planets.size(); ++i) {
        const auto& p = planets[i];
        EXPECT_EQ(p.planet, content.system->bodies()[i]);
        EXPECT_EQ(p.meshHolder->chunckNode.name, p.planet->bodyName + " Scaled");
        EXPECT_EQ(p.meshHolder->chunckNode.drawLayer, "Scaled Space");
        EXPECT_FLOAT_EQ(p.meshHolder->chunckNode.scale, 1.0f / 10000);
        // The whole turn: the first and last surface points meet.
        const auto& v = p.meshHolder->chunckNode.mesh.vertices;
        // Vertex 0 is the fan's centre, so the surface starts at 1. The tolerance grows with the
        // radius, as float coordinates get coarser with size.
        EXPECT_NEAR(v[1].x, v.back().x, 1e-3 * p.planet->radius);
        EXPECT_EQ(p.atmosphere.shown, HasDrawnAtmosphere(*p.planet));
        if (p.atmosphere.shown) {
            EXPECT_EQ(p.atmosphere.color, (noise::Rgba{1, 1, 1, 1}));
            EXPECT_FLOAT_EQ(p.atmosphere.localPosition.z, 0.4f);
        }
    }
    const Body* earth = Find("Earth");
    const Body* moon = Find("Moon");
    // Both the manager and the expected positions below use this time, so they describe the same
    // moment.
    scene.time = 123456;
    manager->SwitchLocation(earth, {}, false, false, 0);
    manager->PositionLowRezPlanets();
    for (const auto& p : planets) {
        const auto expected = (p.planet->GetSolarSystemPosition(scene.time) -
                               earth->GetSolarSystemPosition(scene.time)) *
                              1e-4;
        // The relative part allows for float rounding at large distances, and the fixed 1e-3 keeps
        // the tolerance above zero when the expected value is near 0.
        EXPECT_NEAR(p.localPosition.x, expected.x, std::fabs(expected.x) * 1e-6 + 1e-3);
        EXPECT_NEAR(p.localPosition.y, expected.y, std::fabs(expected.y) * 1e-6 + 1e-3);
        if (p.planet == earth) {
            EXPECT_EQ(p.localPosition, Vec3{});
        }
        // Distant bodies with air look as from far away; the loaded one is left to the camera.
        if (p.planet != earth && p.planet->atmosphereData.hasAtmosphere) {
            EXPECT_FLOAT_EQ(p.fadeStrength, p.planet->atmosphereData.maxAtmosphereFade);
        }
        // Moon has no air, so its fade stays 0 although it is seen from afar.
        if (p.planet == moon) {
            EXPECT_EQ(p.fadeStrength, 0);
        }
    }
}

TEST_F(PlanetManagerTest, NoBodyIsRefused) {
    manager->SwitchLocation(Find("Earth"), {}, false, false, 0);
    // Null is turned away even with messages and a full load requested, and the body loaded before
    // stays in place.
    manager->SwitchLocation(nullptr, {}, true, true, 0);
    EXPECT_EQ(manager->loadedPlanet(), Find("Earth"));
}

TEST_F(PlanetManagerTest, StarHasNoChunks) {
    // The root of the system is the star. Even a full load leaves the list of chunks empty, so
    // callers can't count on a loaded body having ground.
    manager->SwitchLocation(content.system->root(), {}, false, true, 0);
    EXPECT_TRUE(manager->chunks().activeChuncks().empty());
}

}  // namespace
}  // namespace apo::terrain
