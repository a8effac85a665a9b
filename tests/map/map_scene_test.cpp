// The map in the running flight scene: opened and closed with the camera handed over and back,
// the craft's conic meeting its icon, taps that target a body and select a craft, and the save
// that reopens the map where it was left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "game/settings.h"
#include "map/map_draw.h"
#include "map/map_view.h"
#include "orbits/solar_system.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "saving/game_saving.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "ui/msg_controller.h"

namespace apo::game {
namespace {

using orbits::Double3;
using parts::VesselFlight;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MapScene : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"),
                            saving::SaveKey::ToLaunch);
        Start(SceneType::Build);
    }
    void Start(SceneType from) {
        if (engine) engine->Unload();
        MsgController::main = &messages;
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        engine->GetServices().Set(&input);
        engine->GetServices().Set(&options);
        engine->GetServices().Set(&camera);
        engine->GetHooks().frameStart = [this] { input.BeginFrame(); };
        engine->Registry().Register("Game", [](engine::Scene& s) { PopulateFlightScene(s); });
        Ref::lastScene = from;
        ASSERT_TRUE(engine->LoadNow("Game"));
        engine->RunFrame();
        controller = FindFlightController(*engine);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->Map(), nullptr);
    }
    void TearDown() override {
        if (engine) engine->Unload();
        engine.reset();
        MsgController::main = nullptr;
        Ref::lastScene = SceneType::MainMenu;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    parts::FlightWorld& World() { return *controller->World(); }
    VesselFlight& Main() { return *controller->MainFlight(); }
    map::MapView& Map() { return *controller->Map(); }
    // The main vessel on a circular orbit `height` above the loaded body, moving
    // counter-clockwise, at the top of the body.
    void PlaceInOrbit(double height) {
        const auto& body = *controller->loadedPlanet;
        const double r = body.radius + height;
        const double v = std::sqrt(body.mass / r);
        const Double3 p{0, r, 0};
        controller->State().velocityOffset = Double3::zero;
        World().ReCenterOrigin(p);
        World().PlaceBodyAt(Main().GetVessel(), p);
        Main().GetVessel().Body()->SetLinearVelocity({float(-v), 0});
        Main().GetVessel().Body()->SetAngularVelocityDeg(0);
    }
    // The map as a picture, when APOAPSIS_MAP_SHOTS names a folder.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("APOAPSIS_MAP_SHOTS");
        if (!dir) return;
        const engine::Vec2 size = camera.viewport;
        auto renderer = render::Renderer::Offscreen(int(size.x), int(size.y), {});
        if (!renderer) return;
        render::DrawList list;
        controller->DrawMap(list, size);
        renderer->Draw(list, controller->GetCamera());
        renderer->SavePng(std::string(dir) + "/" + name + ".png");
    }

    MsgController messages;
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    std::unique_ptr<engine::Engine> engine;
    Controller* controller = nullptr;
};

TEST_F(MapScene, OpensOverTheCraftAndHandsTheCameraBack) {
    PlaceInOrbit(100000);
    Frames(3);
    const float flightDistance = controller->GetCamera().Distance();
    controller->ToggleMap();
    Frames(1);
    ASSERT_TRUE(controller->mapView);
    Map().UpdateMapZoom(80);
    Frames(1);
    EXPECT_FLOAT_EQ(controller->GetCamera().Distance(), 80);
    Shot("leo");
    controller->ToggleMap();
    Frames(1);
    EXPECT_FALSE(controller->mapView);
    EXPECT_FLOAT_EQ(controller->GetCamera().Distance(), flightDistance);
}

// The first opening after the launch shows Earth whole and the orbit out to its apoapsis
// (worked out from the state by vis-viva); later openings keep the player's own zoom.
TEST_F(MapScene, TheFirstOpeningShowsTheBodyAndTheWholeOrbitThenKeepsThePlayersZoom) {
    const auto& body = *controller->loadedPlanet;
    const double rp = body.radius + 100000, speed = 1.3 * std::sqrt(body.mass / rp);
    PlaceInOrbit(100000);
    Main().GetVessel().Body()->SetLinearVelocity({float(-speed), 0});
    Frames(3);
    controller->ToggleMap();
    Frames(1);
    ASSERT_TRUE(controller->mapView);
    EXPECT_EQ(Map().following, &body);
    const double a = 1 / (2 / rp - speed * speed / body.mass), apo = 2 * a - rp;
    const double halfH = Map().Zoom() * std::tan(3.14159265358979 / 6);
    const double halfW = halfH * camera.viewport.x / camera.viewport.y;
    const Double3 look = Map().mapPosition;
    // Periapsis at the top moving left: the apoapsis lies straight below the centre, and the
    // ellipse is widest (the semi-minor axis) halfway between them.
    const double b = std::sqrt(rp * apo), mid = (rp - apo) / 2;
    const double points[][2] = {{0, rp},           {0, -apo}, {body.radius, 0},
                                {-body.radius, 0}, {b, mid},  {-b, mid}};
    double reach = 0;
    for (const auto& pt : points) {
        const double rx = std::abs(pt[0] / map::kMapScale - look.x) / halfW;
        const double ry = std::abs(pt[1] / map::kMapScale - look.y) / halfH;
        EXPECT_LE(std::max(rx, ry), 1.0) << pt[0] << " " << pt[1];
        reach = std::max({reach, rx, ry});
    }
    // And the orbit fills the view rather than a corner of it.
    EXPECT_GT(reach, 0.5);
    Shot("first-opening");
    Map().UpdateMapZoom(80);
    controller->ToggleMap();
    Frames(1);
    controller->ToggleMap();
    Frames(1);
    EXPECT_NEAR(Map().Zoom(), 80, 1e-9);
}

// A clockwise Hohmann transfer from a 100 km orbit that meets the Moon near its apoapsis,
// starting now.
void MoonTransfer(const orbits::CelestialBodyData& earth, const orbits::CelestialBodyData& moon,
                  double now, Double3& r, Double3& v) {
    const double r0 = earth.radius + 100000, r1 = moon.orbitData.orbitHeightM();
    const double a = (r0 + r1) / 2;
    const double T = 3.141592653589793 * std::sqrt(a * a * a / earth.mass);
    const double lead = 0.3 * moon.orbitData.SOI / r1;
    const double theta = moon.orbitData._meanMotion * (now + T) - 3.141592653589793 - lead;
    const double speed = std::sqrt(earth.mass * (2 / r0 - 1 / a));
    r = {r0 * std::cos(theta), r0 * std::sin(theta), 0};
    v = {speed * std::sin(theta), -speed * std::cos(theta), 0};
}

TEST_F(MapScene, AMoonTransferShowsItsEncounterApproachAndTheWholeSystem) {
    const orbits::CelestialBodyData& earth = *controller->loadedPlanet;
    const orbits::CelestialBodyData* moon = controller->System()->Find("Moon");
    ASSERT_NE(moon, nullptr);
    Double3 r, v;
    MoonTransfer(earth, *moon, World().globalTime, r, v);
    controller->State().velocityOffset = Double3::zero;
    World().ReCenterOrigin(r);
    World().PlaceBodyAt(Main().GetVessel(), r);
    Main().GetVessel().Body()->SetLinearVelocity({float(v.x), float(v.y)});
    Frames(2);
    controller->ToggleMap();
    Map().UpdateMapPosition({0, 0, 0});
    Map().UpdateMapZoom(moon->orbitData.orbitHeightM() / map::kMapScale * 2.4);
    Map().SelectCelestilaBodyAsTarget(moon);
    Frames(1);
    ASSERT_EQ(Map().following, &earth);
    const map::MapFrame frame = map::ComputeMapFrame(Map());
    // A fresh chain of the real-time craft: the arc to the Moon, then the flyby.
    EXPECT_TRUE(frame.mainLines.procedual[0].shown);
    EXPECT_TRUE(frame.mainLines.procedual[1].shown || frame.mainLines.elliptical.shown);
    ASSERT_TRUE(frame.closestApproachPlanet.has_value());
    EXPECT_EQ(frame.closestApproachPlanet->parent, moon);
    EXPECT_EQ(Map().transferWindowData.transferType,
              orbits::TransferWindow::TransferType::ToSatellite);
    // Framed to show the Earth, the craft's arc and the Moon with its flyby.
    Map().UpdateMapPosition({1000, -700, 0});
    Map().UpdateMapZoom(moon->orbitData.orbitHeightM() / map::kMapScale * 3.2);
    Frames(1);
    Shot("moon_transfer");
    // Out to the whole system, the view attached to the star.
    Map().UpdateMapZoom(map::kMaxZoom);
    for (int i = 0; i < 4; ++i) Map().UpdateMapZoom(map::kMaxZoom);
    Frames(1);
    EXPECT_EQ(Map().following, controller->System()->root());
    Shot("whole_system");
    // Landscape, around Earth.
    camera.viewport = {1280, 720};
    Map().Follow(&earth);
    Map().UpdateMapZoom(4000);
    Map().UpdateMapPosition({900, -400, 0});
    Frames(1);
    EXPECT_EQ(Map().following, &earth);
    Shot("landscape");
    camera.viewport = {720, 1280};
}

TEST_F(MapScene, TappingASecondCraftSelectsItAndShowsTheirClosestApproach) {
    PlaceInOrbit(150000);
    Frames(2);
    // Fire the engines, then drop the lower stage: two crafts on nearly the same orbit.
    controller->ActivateStage();
    controller->ActivateStage();
    Frames(2);
    ASSERT_GE(World().Flights().size(), 2u);
    parts::Vessel* main = controller->State().mainVessel;
    parts::Vessel* other = nullptr;
    for (VesselFlight* f : World().Flights())
        if (&f->GetVessel() != main) other = &f->GetVessel();
    ASSERT_NE(other, nullptr);
    // The dropped stage a little behind and slower, so the two orbits part.
    const auto& earth = *controller->loadedPlanet;
    const double r = earth.radius + 150000, angle = 3.141592653589793 / 2 + 0.1;
    World().PlaceBodyAt(*other, {r * std::cos(angle), r * std::sin(angle), 0});
    const float v = float(std::sqrt(earth.mass / r) * 0.97);
    const Double3 frameVelocity = controller->State().velocityOffset;
    other->Body()->SetLinearVelocity({-v * float(std::sin(angle)) - float(frameVelocity.x),
                                      v * float(std::cos(angle)) - float(frameVelocity.y)});
    Frames(1);
    controller->ToggleMap();
    Map().UpdateMapZoom(300);
    Frames(1);
    ASSERT_EQ(controller->State().selectedVessel, main);
    Double3 at;
    ASSERT_TRUE(Map().VesselHelioPosition(other, at));
    Map().OnClickEmpty(Map().ToFrame(at) + Double3{300 * 0.005, 0, 0});
    EXPECT_EQ(controller->State().selectedVessel, other);
    Frames(1);
    const map::MapFrame frame = map::ComputeMapFrame(Map());
    EXPECT_FALSE(frame.mainLines.hidden);
    EXPECT_FALSE(frame.selectedLines.hidden);
    ASSERT_TRUE(frame.closestApproachVessel.has_value());
    EXPECT_EQ(frame.closestApproachVessel->parent, controller->loadedPlanet);
    Shot("two_crafts");
    // Selecting the main craft again leaves the selected craft's lines empty.
    Map().SelectVessel(main, false);
    EXPECT_TRUE(map::ComputeMapFrame(Map()).selectedLines.hidden);
}

TEST_F(MapScene, TargetingMarsShowsWhereToBurnAndWhereEarthMustBe) {
    PlaceInOrbit(100000);
    Frames(2);
    controller->ToggleMap();
    const orbits::CelestialBodyData* mars = controller->System()->Find("Mars");
    Map().SelectCelestilaBodyAsTarget(mars);
    Map().UpdateMapPosition({0, 0, 0});
    Map().UpdateMapZoom(110);
    Frames(1);
    map::MapFrame frame = map::ComputeMapFrame(Map());
    EXPECT_EQ(Map().transferWindowData.transferType,
              orbits::TransferWindow::TransferType::ToNeighbour);
    ASSERT_TRUE(frame.transferWindowOrbit.has_value());
    EXPECT_EQ(frame.transferWindowOrbit->parent, controller->loadedPlanet);
    ASSERT_TRUE(frame.transferWindowPlanet.has_value());
    EXPECT_EQ(frame.transferWindowPlanet->parent, controller->System()->root());
    Shot("transfer_burn");
    // Out where Earth's orbit shows: the wedge on it, at its strongest.
    for (int i = 0; i < 6; ++i) Map().UpdateMapZoom(1.5e6);
    Frames(1);
    frame = map::ComputeMapFrame(Map());
    ASSERT_TRUE(frame.transferWindowPlanet.has_value());
    EXPECT_FLOAT_EQ(frame.transferWindowPlanet->alpha, 0.25f);
    Shot("transfer_phase");
}

TEST_F(MapScene, EachCraftsChainIsBuiltOncePerFrame) {
    PlaceInOrbit(100000);
    Frames(2);
    controller->ToggleMap();
    Frames(1);
    parts::Vessel* main = controller->State().mainVessel;
    const orbits::Orbit::Chain* first = &Map().GetVesselOrbits(main);
    EXPECT_FALSE(first->empty());
    EXPECT_EQ(&Map().GetVesselOrbits(main), first);
    // A new frame builds it afresh.
    Map().BeginFrame(World().globalTime + 1);
    const orbits::Orbit::Chain& next = Map().GetVesselOrbits(main);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front().timeIn, World().globalTime + 1);
}

TEST_F(MapScene, TheFirstTimeInSpaceShowsTheMapInstructionsOnce) {
    ASSERT_TRUE(World().onFirstSpace);
    EXPECT_TRUE(World().onFirstSpace());
    EXPECT_TRUE(controller->instructions.Showing(Instruction::Map));
    EXPECT_TRUE(saving::LoadSetting(saving::SettingKey::seenMapInstructions));
    // Opening the map puts them away; a second time in space brings the usual message.
    controller->ToggleMap();
    EXPECT_FALSE(controller->instructions.Showing(Instruction::Map));
    EXPECT_FALSE(World().onFirstSpace());
}

TEST_F(MapScene, ASaveTakenWithTheMapOpenReopensItWhereItWas) {
    PlaceInOrbit(150000);
    Frames(2);
    controller->ToggleMap();
    Map().UpdateMapZoom(250);
    Map().UpdateMapPosition({12.5, 34.25, 0});
    Frames(1);
    const Double3 position = Map().mapPosition;
    const std::string following = Map().following->bodyName;
    controller->UpdatePersistantSave();
    const auto save = saving::GameSaving::GameSave::LoadPersistant();
    ASSERT_TRUE(save.has_value());
    EXPECT_TRUE(save->mapView);
    EXPECT_EQ(save->mapFollowingAdress, following);

    Start(SceneType::MainMenu);
    EXPECT_TRUE(controller->mapView);
    EXPECT_EQ(Map().following->bodyName, following);
    EXPECT_NEAR(Map().mapPosition.x, position.x, 1e-9);
    EXPECT_NEAR(Map().mapPosition.y, position.y, 1e-9);
    EXPECT_NEAR(Map().Zoom(), 250, 1e-9);
    Frames(1);
    EXPECT_FLOAT_EQ(controller->GetCamera().Distance(), 250);

    // Closed and saved again: it reopens closed.
    controller->ToggleMap();
    controller->UpdatePersistantSave();
    Start(SceneType::MainMenu);
    EXPECT_FALSE(controller->mapView);
}

TEST_F(MapScene, TheMKeyTheMapButtonAndTheWheelWorkTheMap) {
    input.KeyDown("m");
    Frames(1);
    input.KeyUp("m");
    Frames(1);
    ASSERT_TRUE(controller->mapView);
    const double zoom = Map().Zoom();
    const float flightDistance = controller->cameraDistanceGame;
    input.Wheel(-5);  // away from the map: out by half again
    Frames(1);
    EXPECT_NEAR(Map().Zoom(), zoom * 1.5, zoom * 1e-6);
    EXPECT_EQ(controller->cameraDistanceGame, flightDistance);
    // A tap on the map button (top left, under the warp buttons) closes it.
    input.FingerDown(1, {120, 1280 - 140});
    Frames(1);
    input.FingerUp(1, {120, 1280 - 140});
    Frames(2);
    EXPECT_FALSE(controller->mapView);
}

}  // namespace
}  // namespace apo::game
