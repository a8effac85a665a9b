/*
 * Runs the flight scene: it loads the content, builds the flight world, the planet manager and the
 * staging, then launches the built design or resumes the saved flight. Physics steps pass the
 * player's input to the world, frame updates handle time warp, periodic saves and the ground, and
 * the frame end derives camera and readouts from the result. The world's position offset is the
 * origin that world, planets and camera share; SyncPlanet carries changes of it, and of the loaded
 * body, over to the planets. The main vessel can be missing at any time, so the controls and the
 * frame code test for it.
 */
#include "scenes/flight_scene/controller.h"

#include <algorithm>
#include <cmath>

#include "design/build_save.h"
#include "design/part_data.h"
#include "design/utility.h"
#include "flight/flight_world.h"
#include "flight/heading_hold.h"
#include "flight/orbit_readout.h"
#include "flight/staging.h"
#include "flight/vessel_lifecycle.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "map/map_draw.h"
#include "map/map_view.h"
#include "orbits/engineer.h"
#include "orbits/solar_system.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/flight_modules.h"
#include "parts/parachute_module.h"
#include "parts/part_database.h"
#include "parts/throttle.h"
#include "parts/vessel.h"
#include "platform/app/application.h"
#include "platform/app/run_options.h"
#include "platform/engine/services.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "saving/game_quicksaves.h"
#include "saving/game_saving.h"
#include "saving/kept_records.h"
#include "scenes/flight_scene/flight_text.h"
#include "scenes/flight_scene/part_pick.h"
#include "scenes/flight_scene/time_warp.h"
#include "terrain/atmosphere.h"
#include "terrain/planet_manager.h"
#include "terrain/terrain_catalogue.h"
#include "texts/message_table.h"
#include "ui/msg_controller.h"
#include "ui/text_format.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

using orbits::Double3;
using parts::VesselFlight;

constexpr double kRegularUpdatePeriod = 0.5;
// The first save falls due 10 s after the scene starts and later ones 15 s after the last. Both
// are tested only in the regular update, every half second, so a save can come slightly late.
constexpr double kFirstPersistantSave = 10;
constexpr double kPersistantSavePeriod = 15;
// Parts breaking this close to the main vessel are its own crash.
constexpr double kOwnCrashDistance = 150;

// Passes the addresses of the controller's own fields, so the saving code works on the live
// camera, map and warp values and not on copies. The result must not outlive the controller or its
// world.
saving::GameSaving::Scene SaveSceneOf(Controller& c) {
    saving::GameSaving::Scene scene;
    scene.world = c.World();
    scene.planets = c.Planets();
    scene.timewarpPhase = &c.timewarpPhase;
    scene.cameraDistanceGame = &c.cameraDistanceGame;
    scene.camTargetAngle = &c.camTargetAngle;
    scene.cameraRoll = &c.cameraRoll;
    scene.camAngularVelocity = &c.camAngularVelocity;
    scene.mapView = &c.mapView;
    scene.mapPosition = &c.mapPositionSave;
    scene.mapFollowingAdress = &c.mapFollowingSave;
    return scene;
}

parts::FlightRules ReadFlightRules() {
    using saving::SettingKey;
    parts::FlightRules rules;
    rules.infiniteFuel = saving::LoadSetting(SettingKey::infiniteFuel);
    rules.noDrag = saving::LoadSetting(SettingKey::noDrag);
    rules.unbreakableParts = saving::LoadSetting(SettingKey::unbreakableParts);
    rules.noGravity = saving::LoadSetting(SettingKey::noGravity);
    return rules;
}

bool AnyEngineOn(const parts::Vessel& vessel) {
    for (const parts::EngineModule* engine : vessel.partsManager.engineModules)
        if (engine->engineOn.boolValue) return true;
    return false;
}

// A flight state without a counterpart in the terrain's enum falls to Unloaded.
terrain::ChunkSet::Craft::State CraftState(VesselFlight::State s) {
    using S = terrain::ChunkSet::Craft::State;
    switch (s) {
        case VesselFlight::State::RealTime:
            return S::RealTime;
        case VesselFlight::State::OnRails:
            return S::OnRails;
        case VesselFlight::State::Stationary:
            return S::Stationary;
        default:
            return S::Unloaded;
    }
}

}  // namespace

Controller::Controller() : warpSpeeds(flight::DefaultWarpSpeeds()) {}

Controller::~Controller() = default;

void Controller::OnDestroy() {
    // The quit callback captures this controller, so it is taken away before anything it uses is
    // destroyed.
    if (auto* app = GetServices().Get<app::Application>()) app->onQuitRequested = nullptr;
    // The planet manager was built with this controller as its view of the scene, and through it
    // reaches the world, so it goes first.
    planets_.reset();
    world_.reset();
}

// The loads go in order of need: the terrains take the solar system, and the flight modules are
// registered before the part database is read. The start body is checked here because
// IniciateGameScene uses it without a null test.
bool Controller::LoadContent(std::string* error) {
    std::string contentDir;
    if (auto* options = GetServices().Get<app::RunOptions>()) contentDir = options->contentDir;
    system_ = orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(contentDir), error);
    if (!system_) return false;
    parts::RegisterFlightModules();
    database_ = parts::PartDatabase::LoadContent(contentDir, error);
    if (!database_) return false;
    terrains_ = terrain::TerrainCatalogue::Load(*system_, contentDir);
    if (!terrains_) {
        *error = "no terrain catalogue";
        return false;
    }
    if (!system_->Find(startAdress)) {
        *error = "the solar system has no body named " + startAdress;
        return false;
    }
    return true;
}

parts::FlightState& Controller::State() {
    // Before Start, or after a failed load, callers get the stand-by state instead of a null
    // reference. Writing to it reaches no flight.
    return world_ ? world_->State() : noWorld_;
}

const parts::FlightState& Controller::State() const {
    return world_ ? world_->State() : noWorld_;
}

void Controller::Start() {
    std::string error;
    contentLoaded_ = LoadContent(&error);
    if (!contentLoaded_) {
        log::Error("flight: the game content cannot be used: ", error);
        ShowMsg(std::string(game::Texts().Get("flight.unreadable")));
        return;
    }
    world_ = std::make_unique<parts::FlightWorld>(*system_, *database_, startAdress);
    // The flight speaks the language of the scene it starts in.
    world_->GetFleet().texts = &game::Texts();
    // The cheats hold for the whole flight: read once, as the scene starts.
    world_->State().rules = ReadFlightRules();
    orbitInfo = saving::LoadSetting(saving::SettingKey::orbitInfo);
    // The ground under the craft is the terrain that is drawn.
    const terrain::TerrainCatalogue* terrains = terrains_.get();
    // The lambdas hold a plain pointer into terrains_, so the catalogue must live as long as the
    // world may ask for heights. A body without terrain counts as flat, at height 0.
    world_->terrainHeight = [terrains](const orbits::CelestialBodyData& b, double angleDeg) {
        const terrain::BodyTerrain* t = terrains->Find(&b);
        return t ? t->GetTerrainSampleAtAngle(angleDeg) : 0.0;
    };
    world_->maxTerrainHeight = [terrains](const orbits::CelestialBodyData& b) {
        const terrain::BodyTerrain* t = terrains->Find(&b);
        return t ? t->GetMaxTerrainHeight() : 0.0;
    };
    world_->onMessage = [](std::string_view text, float seconds) {
        MsgController::ShowMsg(text, seconds, true);
    };
    world_->GetFleet().onExplosion = [this](Vec2 point, float scale) {
        // Kept in global coordinates: the scene point is added to the current origin, so a later
        // shift of the origin does not move the burst.
        const Double3 at = State().positionOffset + Double3{point.x, point.y, 0};
        explosions.Add(at, scale, State().sceneTime);
    };
    // A window closed by the system, not through the menu, still keeps the flight.
    if (auto* app = GetServices().Get<app::Application>())
        app->onQuitRequested = [this] { OnApplicationQuit(); };
    // The first stable orbit around the launch body is when time warp starts to pay: its
    // instructions come up then, once.
    world_->onMainMilestone = [this](const std::string& milestone) {
        // The milestone is recognised by its text, formed from the default table and not from the
        // language of the scene.
        if (milestone != texts::MessageTable::Default().Format("milestone.lowOrbit", {startAdress}))
            return;
        if (saving::LoadSetting(saving::SettingKey::seenTimewarpInstructions)) return;
        instructions.Show(Instruction::Timewarp);
        saving::SaveSetting(saving::SettingKey::seenTimewarpInstructions, true);
    };
    // The manager calls back into this controller for crafts and origin, so the world and its
    // terrain callbacks have to be in place by now.
    planets_ =
        std::make_unique<terrain::PlanetManager>(*system_, *terrains_, *this, nullptr, startAdress);
    planets_->Start();
    staging_ = std::make_unique<parts::Staging>(*world_);
    IniciateGameScene();
}

// Sets the timers and the pad, then takes one of three ways: a launch from the Build scene, with
// the saved craft around it if there are any; the saved flight; or an empty scene. All three meet
// again at the end, where flights, planet and origin are brought in line.
void Controller::IniciateGameScene() {
    regularUpdateTime = Time().time;
    updatedPersistantTime = Time().time + kFirstPersistantSave;
    const orbits::CelestialBodyData* body = system_->GetPlanetByName(startAdress);
    cheatEnabledText.clear();
    if (State().rules.infiniteFuel) cheatEnabledText += game::Texts().Get("cheat.infiniteFuel");
    if (State().rules.noDrag) cheatEnabledText += game::Texts().Get("cheat.noDrag");
    if (State().rules.unbreakableParts) cheatEnabledText += game::Texts().Get("cheat.unbreakable");
    if (State().rules.noGravity) cheatEnabledText += game::Texts().Get("cheat.noGravity");

    // The pad stands on the terrain 450 m west of the top of the launch body.
    const double R = body->radius;
    // The angle comes from the bare radius, then the terrain height at that angle lifts the pad
    // while x stays -450. With R = 750 and flat ground, the root is 600, the angle about 126.9
    // degrees and the pad (-450, 600). The max keeps the root real on a body smaller than 450 m.
    const double padAngle = std::atan2(std::sqrt(std::max(0.0, R * R - 450.0 * 450.0)), -450.0);
    const double top = R + world_->TerrainHeightAt(*body, padAngle * 57.29578);
    const Double3 pad{-450.0, std::sqrt(std::max(0.0, top * top - 450.0 * 450.0)), 0};
    InitializeMapView();
    auto save = saving::GameSaving::GameSave::LoadPersistant();
    const saving::GameSaving::Scene scene = SaveSceneOf(*this);

    if (Ref::lastScene == SceneType::Build) {
        if (save && !save->vessels.empty()) {
            // The other craft come back, but not the saved frame velocity or selection, since this
            // flight starts at the pad with a new rocket.
            save->velocityOffset = Double3::zero;
            save->selectedVesselId = -1;
            saving::GameSaving::LoadForLaunch(scene, *save, pad);
            log::Info("There is a Persistant-Save, and a Rocket To Create");
        } else {
            log::Info("There is No Persistant-Save, created rocket into new scene empty scene");
            State().velocityOffset = Double3::zero;
            State().timeWarping = false;
            planets_->SwitchLocation(body, pad, false, true, 0);
        }
        timewarpPhase = 0;
        // The location must be loaded by now, from the save or empty, because the rocket is put
        // into the world as it stands.
        LaunchFromBuild();
        mapView = false;
        // A starting value only: while framing frames are left, FrameEnd replaces it with a
        // distance worked out from the craft's reach.
        cameraDistanceGame = 23;
        // Farther when the craft would not fit between the controls at that distance.
        framingFramesLeft_ = kLaunchFramingFrames;
        // Makes the first framed picture take its framing point at once instead of easing towards
        // it from an old one.
        framingEased_ = false;
        MapFollowLaunch(pad);
    } else if (save) {
        // Loading the pad's surroundings first means a save that fails to load still leaves ground
        // behind the message.
        planets_->SwitchLocation(body, pad, false, true, 0);
        if (!saving::GameSaving::LoadGame(scene, *save))
            ShowMsg(std::string(game::Texts().Get("flight.nothingToResume")));
        RestoreMapState();
        log::Info("没有火箭可以制造，装载了持久性");
    } else {
        // Nothing to launch and nothing saved: an empty scene around the launch body.
        log::Info("flight: no rocket to launch and no saved flight to resume");
        planets_->SwitchLocation(body, pad, false, true, 0);
        ShowMsg(std::string(game::Texts().Get("flight.nothingToResume")));
    }
    // Told once per load: what the save holds that this game's content cannot show.
    if (State().kept.Any()) ShowMsg(saving::KeptRecordsText(State().kept, Texts()));
    world_->SyncFlights();
    loadedPlanet = world_->LoadedPlanet();
    planets_->UpdatePositionOffset(State().positionOffset);
    // Remembers the origin the planets were last told, so the next SyncPlanet does not send it
    // again.
    planetOffset_ = State().positionOffset;
}

void Controller::UpdatePersistantSave() {
    if (!world_) return;
    // The save takes the map's position and followed body from fields of this controller, not from
    // the map, so they have to be refreshed first.
    StoreMapState();
    saving::GameSaving::GameSave::UpdatePersistantSave(SaveSceneOf(*this));
}

bool Controller::SaveQuicksave(const std::string& name) {
    if (!world_ || !HasMainVessel()) {
        ShowMsg(std::string(Texts().Get("flight.cannotSave")));
        return false;
    }
    StoreMapState();
    saving::GameQuicksaves::AddQuicksave(
        prefs::Global(), saving::GameSaving::GetGameSaveData(SaveSceneOf(*this), name));
    ShowMsg(std::string(Texts().Get("flight.saved")));
    return true;
}

bool Controller::LoadQuicksave(int index) {
    if (!world_) return false;
    auto list = saving::GameQuicksaves::LoadQuicksaves(prefs::Global()).quicksaves;
    // The list is read afresh on each call, so an index taken from an older list may no longer
    // fit; one out of range changes nothing.
    if (index < 0 || std::size_t(index) >= list.size()) return false;
    const bool loaded = saving::GameSaving::LoadGame(SaveSceneOf(*this), list[std::size_t(index)]);
    // These steps run after a failed load too, so that map, flights and planets agree with the
    // world as it now stands. Only the message and the result tell the two cases apart.
    RestoreMapState();
    world_->SyncFlights();
    loadedPlanet = world_->LoadedPlanet();
    planets_->UpdatePositionOffset(State().positionOffset);
    planetOffset_ = State().positionOffset;
    ShowMsg(std::string(game::Texts().Get(loaded ? "saves.gameLoaded" : "flight.nothingToResume")));
    return loaded;
}

void Controller::LaunchFromBuild() {
    std::string error;
    auto design = design::LoadToLaunch(prefs::Global(), &error);
    if (!design) {
        log::Warning("flight: the design to launch cannot be read: ", error);
        ShowMsg(std::string(game::Texts().Get("flight.launchUnreadable")));
        return;
    }
    if (!world_->Launch(*design, &error)) {
        // No vessel: the scene runs without a main vessel.
        log::Warning("flight: the design gave no vessel: ", error);
        ShowMsg(std::string(game::Texts().Get("flight.nothingFlies")));
        return;
    }
    // A new rocket stands with its engines off: the overlays say how to light them.
    instructions.ShowLaunchInstructions(
        saving::LoadSetting(saving::SettingKey::seenGameInstructions));
}

parts::VesselFlight* Controller::MainFlight() const {
    return world_ ? world_->MainFlight() : nullptr;
}

bool Controller::HasMainVessel() const {
    return MainFlight() != nullptr;
}

// ---- physics step and frame start

void Controller::FixedUpdate() {
    // During warp the craft move on rails in FrameStartWarp, so a physics step here would move
    // them twice.
    if (!world_ || State().timeWarping || paused) return;
    world_->input.turnAxis = horizontalAxis;
    world_->input.rcsStick = rcsInput;
    world_->input.cameraRotationDeg = cameraRoll;
    // Runs after the inputs are written and before the step reads them, so the hook can still
    // change them for this step.
    if (beforeStep) beforeStep();
    world_->Step();
    SyncPlanet();
    // The engines' push shakes the camera (the near view only; the frame end clears it).
    if (VesselFlight* main = MainFlight(); main && main->lastStep.thrust != 0)
        cameraOffset = flight::ThrustShake(main->lastStep.thrust, shakeRandom_);
}

void Controller::Update() {
    if (!world_) return;
    if (regularUpdateTime < Time().time) {
        RegularUpdate();
        regularUpdateTime = Time().time + kRegularUpdatePeriod;
    }
    // Warp can carry the craft to another body or move the origin. SyncPlanet therefore follows
    // it, and only then do the planets update around the new place.
    if (State().timeWarping && !paused) FrameStartWarp();
    SyncPlanet();
    planets_->Update();
    // Flames flicker once per rendered frame; drawing only reads the scale.
    for (parts::Part* part : world_->GetFleet().AllParts())
        for (auto& module : part->modules)
            if (auto* engine = dynamic_cast<parts::EngineModule*>(module.get()))
                engine->flameRandomizer.NextScale(mapView);
    if (map_) map_->BeginFrame(GlobalTime());
}

void Controller::FrameStartWarp() {
    // Keeps the index inside the table whatever the phase holds; an index past the end would read
    // foreign memory.
    const int phase = std::clamp(timewarpPhase, 0, int(warpSpeeds.size()) - 1);
    const double step = flight::GameTimeStep(Time().deltaTime, warpSpeeds[phase]);
    if (step <= 0) return;
    // One frame of rails motion; the world clamps game time at the first conic's stop time.
    const double dt = world_->fixedDeltaTime;
    // The second argument is the number of fixed steps to cover. A step of 1.6 s with a fixed step
    // of 0.02 s passes 0.02 and 80, whose product is the 1.6 s again.
    world_->WarpFor(dt, step / dt);
    // The world has left warp by itself while the phase still asks for it. The phase goes back to
    // 0 here, or the next AccelerateTime would start from a speed that is no longer running.
    if (!State().timeWarping && timewarpPhase > 0) {
        // Stopped at the warp height.
        timewarpPhase = 0;
        view.warpCounter.clear();
        ShowMsg(flight::WarpRateText(warpSpeeds[0]));
        ShowMsg(flight::WarpStoppedText(loadedPlanet ? loadedPlanet->minTimewarpHeightKm : 0));
    }
}

void Controller::RegularUpdate() {
    UpdateVesselButtons();
    flight::WarpCheck c;
    // Without a main vessel the craft's fields keep their defaults, and without a loaded planet
    // the minimum height counts as 0.
    c.mainVesselHeight = State().mainVesselHeight;
    c.minTimewarpHeightKm = loadedPlanet ? loadedPlanet->minTimewarpHeightKm : 0;
    c.timeWarping = State().timeWarping;
    if (VesselFlight* main = MainFlight()) {
        c.hasMainVessel = true;
        c.onSurface = main->OnSurface();
        c.speed = main->GetGlobalVelocity().magnitude2d();
    }
    view.warpAllowed = flight::WarpAllowed(c);
    if (updatedPersistantTime < Time().time) {
        // The next time is set from now, not from the time that was due, so a long pause is
        // followed by one save and not by several in a row.
        updatedPersistantTime = Time().time + kPersistantSavePeriod;
        UpdatePersistantSave();
    }
}

// Compares the world's body and origin with what the planets last received. It does little when
// nothing changed, so it can follow any step that may have moved the world. The main craft is the
// focus of a switch, or the origin when there is none.
void Controller::SyncPlanet() {
    if (!world_ || !planets_) return;
    const orbits::CelestialBodyData* now = world_->LoadedPlanet();
    if (now && now != planets_->loadedPlanet()) {
        VesselFlight* main = MainFlight();
        const Double3 focus = main ? main->GetGlobalPosition() : State().positionOffset;
        // The switch can change the origin through SetPositionOffset, so the value is kept here
        // and put back afterwards.
        const Double3 keep = State().positionOffset;
        planets_->SwitchLocation(now, focus, true, true, 0);
        // The world already placed the origin for the new body.
        State().positionOffset = keep;
        planets_->UpdatePositionOffset(keep);
        planetOffset_ = keep;
    }
    loadedPlanet = now;
    // Only x and y are compared, as the flight takes place in that plane.
    if (State().positionOffset.x != planetOffset_.x ||
        State().positionOffset.y != planetOffset_.y) {
        planets_->UpdatePositionOffset(State().positionOffset);
        planetOffset_ = State().positionOffset;
    }
}

// ---- time warp

double Controller::GlobalTime() const {
    return world_ ? world_->globalTime : 0;
}

// Gathers the craft's situation, lets AccelerateRefusal judge it and goes up one phase. A refusal
// shows its reason and leaves the phase alone; at the fastest speed the call does nothing.
void Controller::AccelerateTime() {
    instructions.Hide(Instruction::Timewarp);
    if (!world_ || !loadedPlanet || warpSpeeds.empty()) return;
    flight::WarpCheck c;
    c.mainVesselHeight = State().mainVesselHeight;
    c.minTimewarpHeightKm = loadedPlanet->minTimewarpHeightKm;
    c.timeWarping = State().timeWarping;
    VesselFlight* main = MainFlight();
    if (main) {
        c.hasMainVessel = true;
        c.onSurface = main->OnSurface();
        c.speed = main->GetGlobalVelocity().magnitude2d();
        const parts::Vessel& v = main->GetVessel();
        c.throttleOn = v.throttle.throttleOn;
        c.throttleRaw = v.throttle.throttleRaw;
        c.engineOn = AnyEngineOn(v);
    } else {
        // Without a craft there is nothing to stand on or burn: only the height rule is moot.
        c.onSurface = true;
    }
    if (auto refusal = flight::AccelerateRefusal(c)) {
        ShowMsg(*refusal);
        return;
    }
    if (timewarpPhase >= int(warpSpeeds.size()) - 1) return;
    ++timewarpPhase;
    ShowMsg(flight::WarpRateText(warpSpeeds[timewarpPhase]));
    // Only the step out of normal time enters warp mode. Going from phase 1 to 2 just changes the
    // speed that FrameStartWarp reads on the next frame.
    if (!State().timeWarping) EnterTimeWarpMode();
}

void Controller::DecelerateTime() {
    if (timewarpPhase <= 0) {
        instructions.Hide(Instruction::Timewarp);
        return;
    }
    --timewarpPhase;
    ShowMsg(flight::WarpRateText(warpSpeeds[timewarpPhase]));
    // Reaching phase 0 is what ends warp. SwitchVessel relies on this: it sets the phase to 1 and
    // calls here to leave warp by the usual way.
    if (timewarpPhase == 0 && State().timeWarping) ExitTimeWarpMode();
}

void Controller::EnterTimeWarpMode() {
    if (!world_) return;
    world_->EnterTimeWarpMode();
    view.warpCounter = "0s";
}

void Controller::ExitTimeWarpMode() {
    if (!world_) return;
    world_->ExitTimeWarpMode();
    view.warpCounter.clear();
    // Leaving warp can change the origin, so the planets are told at once and not only at the next
    // frame.
    SyncPlanet();
}

// ---- controls

bool Controller::ToggleThrottle() {
    if (State().timeWarping) {
        ShowMsg(std::string(game::Texts().Get("warp.throttle")));
        return false;
    }
    VesselFlight* main = MainFlight();
    if (!main) return false;
    parts::Vessel& v = main->GetVessel();
    if (!v.controlAuthority) {
        ShowMsg(std::string(game::Texts().Get("control.cannot")));
        return false;
    }
    parts::SetThrottle(v, parts::MakeThrottle(!v.throttle.throttleOn, v.throttle.throttleRaw));
    instructions.Dismiss(Instruction::ToggleThrottle);
    // True means the switch has no engine to act on: the level is zero or no engine is on. With
    // level 0.5 and a lit engine the result is false, whether the throttle went on or off. The
    // refusals above also return false, so false does not prove a change.
    return !(v.throttle.throttleRaw != 0 && AnyEngineOn(v));
}

void Controller::SetThrottleLevel(float level) {
    VesselFlight* main = MainFlight();
    if (!main) return;
    parts::Vessel& v = main->GetVessel();
    if (!v.controlAuthority) {
        // Once per message lifetime, not every frame the finger moves.
        if (!MsgController::main || MsgController::main->Alpha() < 0.6f)
            ShowMsg(std::string(game::Texts().Get("control.none")));
        return;
    }
    // Dropped before the clamp, because NaN passes through std::clamp unchanged.
    if (!std::isfinite(level)) return;
    parts::SetThrottle(v,
                       parts::MakeThrottle(v.throttle.throttleOn, std::clamp(level, 0.0f, 1.0f)));
    instructions.Dismiss(Instruction::SlideThrottle);
}

void Controller::MoveThrottle(float delta) {
    VesselFlight* main = MainFlight();
    if (!main || !std::isfinite(delta)) return;
    // Can leave the range: 0.9 plus 0.3 asks for 1.2, which SetThrottleLevel clamps to 1. That
    // call also checks the control authority.
    SetThrottleLevel(main->GetVessel().throttle.throttleRaw + delta);
}

// One press does one thing, in a fixed order: light the engines if none is on, else fire the next
// separator, else use the parachutes. If no engine lights, the same press goes on to the
// separators, so a craft with no engine left can still stage.
void Controller::ActivateStage() {
    VesselFlight* main = MainFlight();
    if (!main) return;
    if (State().timeWarping) {
        // Said, not ignored: the player may not see that warp is what holds the stage.
        ShowMsg(std::string(game::Texts().Get("part.warp")));
        return;
    }
    if (!main->GetVessel().controlAuthority) {
        ShowMsg(std::string(game::Texts().Get("control.noDevice")));
        return;
    }
    if (!AnyEngineOn(main->GetVessel())) {
        staging_->IgniteEngines();
        if (AnyEngineOn(main->GetVessel())) {
            // The stage key lights the engines as a tap on them would.
            instructions.Dismiss(Instruction::Parts);
            return;
        }
    }
    // Taken before the stage fires, since the main vessel may have other parts afterwards and the
    // report needs the engines that were burning until then.
    const auto burning = MainBurningEngines();
    if (staging_->ActivateNextStage()) {
        ReportBurningSeparation(burning);
        return;
    }
    // With every separator fired, the parachutes are the last stage.
    StageParachutes();
}

bool Controller::StageParachutes() {
    parts::Vessel* main = State().mainVessel;
    if (!main || !world_) return false;
    using Chute = parts::ParachuteModule;
    // Sorted into lists first and used afterwards, so using a part cannot disturb the walk over
    // the vessel's parts.
    std::vector<parts::Part*> packed, halfOpen;
    for (parts::Part* p : main->partsManager.parts) {
        const Chute* chute = p->GetModule<Chute>();
        if (!chute) continue;
        if (chute->GetState() == Chute::State::Packed) packed.push_back(p);
        if (chute->GetState() == Chute::State::SemiDeployed) halfOpen.push_back(p);
    }
    // Packed chutes go first and alone. With one packed and one half open, this press uses the
    // packed one; a half-open chute is used only once no packed one is left.
    const std::vector<parts::Part*>& next = packed.empty() ? halfOpen : packed;
    for (parts::Part* p : next) p->UsePart();
    if (!next.empty()) world_->SyncFlights();
    return !next.empty();
}

// On the map the tap belongs to the map view. In the near view it looks for a part of any craft:
// one on another vessel selects that vessel, one on the main vessel is used if the craft can be
// controlled.
void Controller::ClickEmpty(Vec2 worldPos) {
    if (mapView && map_) {
        map_->OnClickEmpty({worldPos.x, worldPos.y, 0});
        return;
    }
    if (mapView || !world_ || !HasMainVessel()) return;
    // The player tapped the last picture, where the camera was centred on the craft. It has
    // moved since (metres per frame when falling fast): tap where it is now.
    if (const physics::Body* body = State().mainVessel->Body(); body && !State().timeWarping)
        worldPos = worldPos + (body->WorldCenter() - cameraPositionGame);
    parts::Part* part = flight::PartAt(world_->GetFleet(), worldPos);
    if (!part) return;
    if (part->vessel != State().mainVessel) {
        MsgController::ShowMsg(game::Texts().Get("control.detached"), 3.5f, true);
        // It becomes the selection: the buttons offer switching to it or destroying it.
        SelectVessel(part->vessel);
    } else if (!State().mainVessel->controlAuthority) {
        MsgController::ShowMsg(game::Texts().Get("control.noDevice"), 3.5f, true);
    } else {
        // The same sequence as a stage: note the burning engines, act, match the flights to the
        // vessels that now exist, then report. SyncFlights must come after the use, which may have
        // split the craft.
        const auto burning = MainBurningEngines();
        part->UsePart();
        world_->SyncFlights();
        ReportBurningSeparation(burning);
        for (const auto& module : part->modules)
            if (dynamic_cast<const parts::EngineModule*>(module.get())) {
                instructions.Dismiss(Instruction::Parts);
                break;
            }
    }
}

void Controller::SetCameraDistance(float newDistance) {
    if (std::isfinite(newDistance))
        cameraDistanceGame =
            std::clamp(newDistance, flight::kMinCameraDistance, flight::kMaxCameraDistance);
}

void Controller::ApplyZoom(float zoomDelta) {
    // The value is a factor, not a difference: 0.5 halves the distance and 1 leaves it. Zero,
    // negative and non-finite factors are ignored, as they would spoil the distance for good.
    if (!std::isfinite(zoomDelta) || zoomDelta <= 0) return;
    if (mapView && map_) {
        map_->UpdateMapZoom(map_->Zoom() * zoomDelta);
        return;
    }
    SetCameraDistance(cameraDistanceGame * zoomDelta);
    if (planets_) planets_->UpdateAtmosphereFade();
}

void Controller::ApplyDraging(Vec2 delta, Vec2 screen) {
    if (mapView && map_ && screen.y > 0 && std::isfinite(delta.x) && std::isfinite(delta.y)) {
        const Vec2 r = flight::RotateDeg(delta, cameraRoll);
        // Metres per pixel at the map's distance. With a field of view of 60 degrees, zoom 1000
        // and a screen 1000 pixels high, it is 2 * tan(30 degrees), about 1.15 m, so the map keeps
        // pace with the finger.
        const double k =
            2 * std::tan(GetCamera().fieldOfView * engine::kDegToRad / 2) * map_->Zoom() / screen.y;
        const Double3 p = map_->mapPosition;
        map_->UpdateMapPosition({p.x + r.x * k, p.y + r.y * k, 0});
        if (delta.x != 0 || delta.y != 0) mapPannedSinceOpen = true;
        return;
    }
    if (mapView || !(screen.y > 0) || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    // Turned by the camera's roll, so a drag follows the axes of the screen and not those of the
    // world.
    const Vec2 rotated = flight::RotateDeg(delta, cameraRoll);
    const float k = 2 * std::tan(GetCamera().fieldOfView * engine::kDegToRad / 2);
    viewPositons = viewPositons + rotated * (cameraDistanceGame / screen.y * k);
    // The view may be dragged at most 50 m from the craft, tested as a square (2500). An offset of
    // (60, 80) has length 100 and is scaled to (30, 40), which keeps its direction.
    const float length2 = viewPositons.x * viewPositons.x + viewPositons.y * viewPositons.y;
    if (length2 > 2500) viewPositons = viewPositons * (50 / std::sqrt(length2));
}

// Hands the flight to another craft: makes it the main vessel, unloads every flight, moves the
// world to the craft, then gives it a state that fits the running time mode. A null vessel, the
// current one or one without a flight is turned away before anything changes.
void Controller::SwitchVessel(parts::Vessel* newVessel) {
    if (!newVessel || newVessel == State().mainVessel || !world_) return;
    VesselFlight* flight = world_->FlightOf(newVessel);
    if (!flight) return;
    parts::Vessel* previous = State().mainVessel;
    viewPositons = {0, 0};
    world_->GetFleet().SetMainVessel(newVessel);
    const Double3 p = flight->GetGlobalPosition();
    const orbits::CelestialBodyData* body = flight->GetVesselPlanet();
    if (!body) return;
    // The minimum height is in kilometres: a radius of 300000 m and 30 km put the limit at 330000
    // m from the centre.
    const bool low = p.magnitude2d() < body->radius + body->minTimewarpHeightKm * 1000;
    // Every craft, the new one included, is unloaded before the world's origin moves, so none is
    // simulated across the jump.
    for (VesselFlight* f : world_->Flights()) f->SetVesselState(VesselFlight::ToState::ToUnloaded);
    const bool warping = State().timeWarping;
    world_->SwitchLocation(body, p);
    SyncPlanet();
    if (low && warping) {
        // Phase 1 makes the call below go down to 0 and leave warp, whatever speed was running.
        timewarpPhase = 1;
        DecelerateTime();
        ShowMsg(flight::WarpStoppedText(body->minTimewarpHeightKm));
    } else {
        if (!warping) {
            State().velocityOffset = world_->MovingFrameFor(*flight);
        }
        flight->SetVesselState(warping ? VesselFlight::ToState::ToTimewarping
                                       : VesselFlight::ToState::ToRealTime);
    }
    // The engines of the new craft do not start to push because of the switch: its throttle goes
    // off while its level is kept.
    parts::SetThrottle(*newVessel, parts::MakeThrottle(false, newVessel->throttle.throttleRaw));
    // The map needs the craft that was left, which State() no longer names by now.
    MapOnVesselSwitched(previous);
    // The craft just left becomes the selection, so switching back is one tap away.
    if (world_->FlightOf(previous)) State().selectedVessel = previous;
    UpdateVesselButtons();
}

// ---- leaving the scene: the load happens after this frame, so the save still sees it all

void Controller::Relaunch() {
    Ref::LoadScene(SceneType::Build);
    // This flag is all that sets Relaunch apart from BuildNew.
    Ref::loadLaunchedRocket = true;
    UpdatePersistantSave();
}

void Controller::BuildNew() {
    Ref::LoadScene(SceneType::Build);
    UpdatePersistantSave();
}

void Controller::ExitGameScene() {
    Ref::LoadScene(SceneType::MainMenu);
    UpdatePersistantSave();
}

void Controller::AskOpenTutorial() {
    // Without a warning box there is nobody to ask, so the tutorial opens at once.
    if (!Ref::warning) return OpenTutorial();
    Ref::warning->ShowWarning(
        design::Utility::SplitLines(game::Texts().Get("flight.tutorialAsk")), {1100, 265},
        game::Texts().Get("flight.tutorialConfirm"), [this] { OpenTutorial(); },
        game::Texts().Get("vessel.cancel"), nullptr, 240);
}

void Controller::OnApplicationQuit() {
    if (!world_) return;
    UpdatePersistantSave();
    log::Info("flight: the run ends; the flight is saved at game time ", GlobalTime());
}

void Controller::OpenTutorial() {
    Ref::openTutorial = true;
    Ref::LoadScene(SceneType::MainMenu);
}

// ---- frame end: camera, readouts

const render::Camera& Controller::GetCamera() const {
    if (auto* camera = GetServices().Get<render::Camera>()) return *camera;
    // A const reader may be the first to need a camera, hence the cast. The fallback is made once
    // and kept; a registered camera takes its place as soon as there is one.
    if (!ownCamera_) const_cast<Controller*>(this)->ownCamera_ = std::make_unique<render::Camera>();
    return *ownCamera_;
}

engine::Vec2 Controller::Screen() const {
    if (auto* renderer = GetServices().Get<render::Renderer>()) {
        const Vec2 size = renderer->OutputSize();
        // A renderer without a usable size falls through to the camera's viewport. FrameEnd writes
        // each result back there, so the last good size stays in use.
        if (size.x > 0 && size.y > 0) return size;
    }
    return GetCamera().viewport;
}

void Controller::LateUpdate() {}

// The order matters: heights and angle first, then the camera centre, the roll, the framing that
// turns with the roll, and last the readouts. Apart from the world check at the top, a missing
// main vessel does not stop it; the camera then stays at its last centre.
void Controller::FrameEnd() {
    if (!world_) return;
    auto& camera = const_cast<render::Camera&>(GetCamera());
    const Vec2 screen = Screen();
    camera.viewport = screen;
    VesselFlight* main = MainFlight();
    if (main && loadedPlanet) {
        // Every frame, not only every physics step: the buttons read it between steps.
        const Double3 p = main->GetGlobalPosition();
        State().mainVesselHeight = p.magnitude2d() - loadedPlanet->radius;
        const double angle = std::atan2(p.y, p.x) * 57.29578;
        State().mainVesselAngleToPlanet = float(angle);
        State().mainVesselTerrainHeight =
            State().mainVesselHeight - world_->TerrainHeightAt(*loadedPlanet, angle);
    }
    if (main) {
        // On rails, or without a body, the place comes from the global position minus the origin.
        // The subtraction is done in doubles and only the small result becomes a float, so
        // precision is not lost far from the body's centre.
        if (State().timeWarping || !main->GetVessel().Body()) {
            const Double3 s = main->GetGlobalPosition() - State().positionOffset;
            cameraPositionGame = {float(s.x), float(s.y)};
        } else {
            cameraPositionGame = main->GetVessel().Body()->WorldCenter();
        }
    }
    view.fieldOfView = flight::FieldOfView(screen);
    camera.fieldOfView = view.fieldOfView;
    // The roll first: the framing shift below turns with it.
    const double switchHeight = loadedPlanet ? loadedPlanet->cameraSwitchHeightM : 0;
    camTargetAngle = main ? flight::CameraTargetAngle(State().mainVesselAngleToPlanet,
                                                      State().mainVesselHeight, switchHeight)
                          : 0.0f;
    cameraRoll = flight::SmoothDampAngle(cameraRoll, camTargetAngle, camAngularVelocity,
                                         flight::kCameraRollSmoothTime, Time().deltaTime);
    camera.roll = cameraRoll;
    framingShift = {0, 0};
    if (!mapView) {
        scaledSpaceThreshold = flight::ScaledSpaceThreshold(State().mainVesselHeight);
        view.farView = cameraDistanceGame > scaledSpaceThreshold;
        if (view.farView) {
            camera.position = flight::FarCameraPosition(State().positionOffset, cameraPositionGame,
                                                        cameraDistanceGame);
            planets_->PositionLowRezPlanets();
        } else {
            flight::FreeView free = FreeViewFor(screen);
            const bool first = framingFramesLeft_ == kLaunchFramingFrames;
            // A distance that differs from the one set here last frame was changed elsewhere, such
            // as by a zoom, so the automatic framing gives way. The first frame is exempt, as
            // nothing has been framed yet.
            if (!first && cameraDistanceGame != framedDistance_) framingFramesLeft_ = 0;
            if (framingFramesLeft_ > 0 && main) {
                const float before = cameraDistanceGame;
                cameraDistanceGame = framedDistance_ = LaunchFramingDistance(screen);
                // Asked again because the camera distance may have changed since the first call.
                free = FreeViewFor(screen);
                --framingFramesLeft_;
                if (first || cameraDistanceGame != before)
                    log::Info("flight: the craft is framed at ", cameraDistanceGame,
                              " m, its reach ", reach_.left, " ", reach_.right, " ", reach_.down,
                              " ", reach_.up, ", in the band ", free.bottom, "..", free.top, " px");
            }
            const float perPixel =
                flight::MetresPerPixel(cameraDistanceGame, screen, view.fieldOfView);
            const Vec2 wanted =
                flight::FramingPixel(reach_, free, CraftAngleOnScreen(), perPixel, screen);
            // Eased, so that a stage let go or a control coming up does not jolt the view.
            if (framingEased_) {
                // The share of the remaining way covered in this frame. It depends on elapsed time
                // and not on the frame count: a frame as long as the ease time covers about 63
                // percent, and two half as long cover the same together.
                const float k = 1 - std::exp(-float(Time().deltaTime) / kFramingEaseTime);
                framingPixel_ = framingPixel_ + (wanted - framingPixel_) * k;
            } else {
                framingPixel_ = wanted;
                framingEased_ = true;
            }
            // The eased value is a point on the screen; here it becomes a shift in metres for the
            // current distance and roll.
            framingShift = flight::FramingShift(framingPixel_, screen, cameraDistanceGame,
                                                view.fieldOfView, cameraRoll);
            camera.position = flight::NearCameraPosition(
                cameraPositionGame + framingShift, cameraDistanceGame, cameraOffset, viewPositons);
        }
        planets_->scaledHolder().shown = view.farView;
    } else {
        PlaceMapCamera(camera);
    }
    cameraOffset = {0, 0};
    view.listener = flight::ListenerPosition(cameraPositionGame, cameraDistanceGame, mapView);

    flight::Readout r;
    // Without a main vessel nothing is left to drive: no figures of a craft that is gone.
    view.throttleRaw = 0;
    view.throttleOn = false;
    view.hasEngine = false;
    view.rcsOn = false;
    if (main) {
        r.velocity = main->GetGlobalVelocity().magnitude2d();
        // Near the ground the height is above the terrain, otherwise above the body's radius. At
        // 5000 m over terrain of 3500 m it reads 1500; over terrain of 2500 m it reads 5000, as
        // 2500 is past the 2000 m limit.
        r.terrainHeight = State().mainVesselTerrainHeight < 2000;
        r.height = r.terrainHeight ? State().mainVesselTerrainHeight : State().mainVesselHeight;
        // On rails the craft has no body to point: no pitch to show then, nor while the
        // recovery summary closes the flight.
        r.pitchKnown = main->GetVessel().Body() && !State().timeWarping && !recoveryPanel.shown;
        if (r.pitchKnown) r.pitch = parts::MainHeading(*world_);
        if (orbitInfo) {
            const parts::OrbitFigures o = parts::OrbitFiguresOf(*main, State().rules);
            r.orbitKnown = o.known;
            r.orbit = {o.apoapsisHeight, o.periapsisHeight, o.eccentricity};
        }
        const parts::Vessel& v = main->GetVessel();
        view.throttleRaw = v.throttle.throttleRaw;
        view.throttleOn = v.throttle.throttleOn;
        view.hasEngine = !v.partsManager.engineModules.empty();
        view.rcsOn = v.RCS;
    }
    r.orbitInfo = orbitInfo;
    view.readout = flight::ReadoutText(r) + cheatEnabledText;

    // Runs from 0 at the body's radius to 1 at the top of the atmosphere: 7500 m in one 30000 m
    // high gives 0.25. A body without atmosphere gives 1, no loaded body gives 0.
    float f = 0;
    if (loadedPlanet && loadedPlanet->atmosphereData.hasAtmosphere &&
        loadedPlanet->atmosphereData.atmosphereHeightM > 0)
        f = float(std::clamp(
            State().mainVesselHeight / loadedPlanet->atmosphereData.atmosphereHeightM, 0.0, 1.0));
    else if (loadedPlanet)
        f = 1;
    view.skyFade = f;
    if (State().timeWarping)
        view.warpCounter = GetTimeString(GlobalTime() - world_->startedTimewarpTime);

    Vec2 velocity;
    if (main) {
        const Double3 v = main->GetGlobalVelocity();
        // Turned against the roll, from world to screen axes, the opposite way to a drag.
        velocity = flight::RotateDeg({float(v.x), float(v.y)}, -cameraRoll);
    }
    view.velocityMarker = flight::PlaceVelocityMarker(velocity, screen, view.fieldOfView, mapView);
    ReportImpacts();
}

// Counts the new bursts near the main craft and tells the player what was lost. It measures from
// the craft's position at the last frame, so a craft that has just vanished still has a place to
// compare with.
void Controller::ReportImpacts() {
    const double now = State().sceneTime;
    // Must run before the count below is used, or old bursts would stay in the list.
    explosions.Expire(now);
    const int fresh = explosions.TakeNewCount();
    VesselFlight* main = MainFlight();
    if (fresh > 0 && hadMain_) {
        const auto& bursts = explosions.Bursts();
        int own = 0;
        // The newest bursts are at the end: with 5 kept and 3 fresh, the loop visits 2, 3 and 4.
        // Some fresh ones may have expired already, so the min keeps the unsigned difference from
        // wrapping below zero.
        for (std::size_t i = bursts.size() - std::min<std::size_t>(bursts.size(), fresh);
             i < bursts.size(); ++i)
            if ((bursts[i].at - lastMainGlobal_).magnitude2d() < kOwnCrashDistance) ++own;
        const texts::MessageTable& t = game::Texts();
        if (!main)
            ShowMsg(std::string(t.Get("crash.vesselLost")));
        else if (own == 1)
            ShowMsg(std::string(t.Get("crash.onePart")));
        else if (own > 1)
            ShowMsg(t.Format("crash.parts", {std::to_string(own)}));
    }
    // Updated last, since the test above needs to know whether a main vessel existed one frame
    // ago.
    hadMain_ = main != nullptr;
    if (main) lastMainGlobal_ = main->GetGlobalPosition();
}

// ---- the planet manager's view of the scene

std::vector<terrain::ChunkSet::Craft> Controller::Crafts() const {
    std::vector<terrain::ChunkSet::Craft> crafts;
    if (!world_) return crafts;
    for (VesselFlight* f : world_->Flights()) {
        terrain::ChunkSet::Craft c;
        c.state = CraftState(f->state);
        c.globalPosition = f->GetGlobalPosition();
        c.globalVelocity = f->GetGlobalVelocity();
        crafts.push_back(c);
    }
    return crafts;
}

void Controller::UnloadCraft(std::size_t index) {
    if (!world_) return;
    // The index counts as in Crafts(), so it holds only while the flights are unchanged. An index
    // past the end is ignored, and the main craft is not unloaded.
    auto flights = world_->Flights();
    if (index < flights.size() && !flights[index]->IsMain())
        flights[index]->SetVesselState(VesselFlight::ToState::ToUnloaded);
}

Double3 Controller::PositionOffset() const {
    return State().positionOffset;
}

// For the planet manager, which asks for a new origin: the scene is shifted by the difference
// first. That shift is in floats, so the exact double value is stored afterwards.
void Controller::SetPositionOffset(const Double3& offset) {
    const Double3 change = offset - State().positionOffset;
    if (world_ && (change.x != 0 || change.y != 0))
        world_->OffsetScenePosition({float(change.x), float(change.y)});
    State().positionOffset = offset;
}

void Controller::OffsetScenePosition(Vec2 change) {
    if (world_) world_->OffsetScenePosition(change);
    // Here the change starts in the world, so the planets have to be told of the new origin.
    SyncPlanet();
}

double Controller::FrameTime() const {
    return Time().deltaTime;
}

void Controller::ShowMsg(const std::string& text) {
    MsgController::ShowMsg(text);
}

const texts::MessageTable& Controller::Texts() const {
    return game::Texts();
}

}  // namespace apo::game
