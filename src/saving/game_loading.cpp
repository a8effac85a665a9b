// Rebuilding the scene from a save.

#include <algorithm>
#include <cmath>

#include "flight/flight_world.h"
#include "flight/overlap_separation.h"
#include "orbits/orbit.h"
#include "orbits/solar_system.h"
#include "parts/create_rocket.h"
#include "parts/fleet.h"
#include "parts/module_registry.h"
#include "parts/part_database.h"
#include "parts/throttle.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "platform/physics/world.h"
#include "saving/game_saving.h"
#include "saving/kept_records.h"
#include "terrain/planet_manager.h"

namespace apo::saving {
namespace {

using orbits::CelestialBodyData;
using orbits::Double3;
using parts::Part;
using parts::Vessel;
using parts::VesselFlight;
using State = VesselFlight::State;

// Null covers both a scene without a world and an address the system does not know.
const CelestialBodyData* BodyNamed(const GameSaving::Scene& scene, std::string_view adress) {
    return scene.world ? scene.world->System().Find(adress) : nullptr;
}

// Both the flight world and the terrain move to the body; the world places the origin (the
// focus truncated to whole kilometres), so the terrain's own move finds nothing to shift.
void SwitchTo(const GameSaving::Scene& scene, const CelestialBodyData* body, const Double3& focus) {
    // The world moves first, because the terrain is then given the position offset that the world
    // has settled on.
    scene.world->SwitchLocation(body, focus);
    if (scene.planets) {
        scene.planets->SwitchLocation(body, focus, false, true, 0);
        scene.planets->UpdatePositionOffset(scene.world->State().positionOffset);
    }
}

// Where the scene looks when the save names no main vessel: above the launch pad.
Double3 LaunchFocus(const CelestialBodyData& body) {
    return {-450.0, body.radius, 0};
}

// Vessel records an earlier load kept (a save made in this run and not yet through the text).
void LoadKeptVessels(const GameSaving::Scene& scene, const std::vector<json::Json>& records) {
    // A record that still cannot be loaded is put back among the kept vessels by LoadVessel
    // itself.
    for (const json::Json& record : records)
        GameSaving::LoadVessel(scene, GameSaving::VesselSave::FromJson(record));
}

}  // namespace

void GameSaving::ClearScene(const Scene& scene) {
    if (!scene.world) return;
    parts::Fleet& fleet = scene.world->GetFleet();
    // The loop relies on the calls below taking the front vessel out of the fleet.
    while (!fleet.Vessels().empty()) {
        Vessel* vessel = fleet.Vessels().front().get();
        // A copy, because the list belongs to the vessel that is destroyed next, and its parts are
        // still needed after that.
        const std::vector<Part*> parts = vessel->partsManager.parts;
        vessel->DestroyVessel();
        fleet.DestroyParts(parts, false, true);
    }
    // Parts of no vessel (a load that stopped half-way) go as well.
    fleet.DestroyParts(fleet.AllParts(), false, true);
    // Both pointers would otherwise name destroyed vessels. The kept records go too, so those of
    // the earlier flight return only if the save being loaded carries them.
    scene.world->State().mainVessel = nullptr;
    scene.world->State().selectedVessel = nullptr;
    scene.world->State().kept.Clear();
    scene.world->SyncFlights();
}

// Returns one slot for each saved part, with null where none was made. Joints name parts by index,
// so the slots must not be closed up: for saved parts A, unknown, C the result is A, null, C; a
// joint 0-2 still links A to C, and a joint 0-1 is dropped.
std::vector<Part*> GameSaving::LoadParts(const Scene& scene, const VesselSave& vesselToLoad) {
    std::vector<Part*> loaded(vesselToLoad.parts.size(), nullptr);
    if (!scene.world) return loaded;
    const parts::PartDatabase& database = scene.world->Database();
    parts::Fleet& fleet = scene.world->GetFleet();
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const Part::Save& save = vesselToLoad.parts[i];
        const parts::PartData* definition = database.GetPartByName(save.partName);
        if (!definition || !database.Usable(definition)) continue;
        loaded[i] =
            parts::CreateRocket::CreatePart(*definition, save.orientation, fleet, database, {0, 0});
    }
    const int count = int(loaded.size());
    for (const Part::Joint::Save& j : vesselToLoad.joints) {
        // The ids come from the save, so they are checked against the list before they are used as
        // indices. A joint from a part to itself is dropped.
        if (j.fromPartId < 0 || j.toPartId < 0 || j.fromPartId >= count || j.toPartId >= count ||
            j.fromPartId == j.toPartId)
            continue;
        Part* from = loaded[std::size_t(j.fromPartId)];
        Part* to = loaded[std::size_t(j.toPartId)];
        if (!from || !to) continue;
        Part::Joint::Create(j.anchor, from, to, j.fromSurfaceIndex, j.toSurfaceIndex, j.fuelFlow);
    }
    return loaded;
}

// Works in two passes over the parts, first handing out the module saves and then calling
// OnPartLoaded. The two lists are matched by position only, so loadedParts has to be in the order
// LoadParts returned.
void GameSaving::LoadPartsData(const VesselSave& vesselToLoad,
                               const std::vector<Part*>& loadedParts) {
    const std::size_t n = std::min(loadedParts.size(), vesselToLoad.parts.size());
    // Matched from the end: the last module receives the last save.
    for (std::size_t i = 0; i < n; ++i) {
        Part* part = loadedParts[i];
        if (!part) continue;
        const auto& saves = vesselToLoad.parts[i].moduleSaves;
        // With 2 modules and 3 saves there are 2 pairs: save 2 goes to module 1, save 1 goes to
        // module 0, and save 0 is left over and kept on the part.
        const std::size_t pairs = std::min(part->modules.size(), saves.size());
        for (std::size_t k = 0; k < pairs; ++k) {
            parts::Module& module = *part->modules[part->modules.size() - 1 - k];
            const parts::Module::Save& save = saves[saves.size() - 1 - k];
            module.Load(save);
            if (auto* placeholder = dynamic_cast<parts::PlaceholderModule*>(&module))
                placeholder->keptSave = save;
        }
        // Saves of modules the part no longer has stay in front, where the next load looks.
        part->keptModuleSaves.assign(saves.begin(),
                                     saves.begin() + std::ptrdiff_t(saves.size() - pairs));
    }
    // A separate pass, so that no OnPartLoaded runs before the saves of all the parts have been
    // handed out.
    for (std::size_t i = 0; i < n; ++i) {
        Part* part = loadedParts[i];
        if (!part) continue;
        const std::size_t pairs =
            std::min(part->modules.size(), vesselToLoad.parts[i].moduleSaves.size());
        for (std::size_t k = 0; k < pairs; ++k) part->modules[k]->OnPartLoaded();
    }
}

// Builds one vessel: its parts and joints, their module data, the vessel itself, then its place
// and motion. Returns null when the body is unknown or no part can be made; in both cases the
// whole record is kept, so the vessel is not lost. A vessel of which only some parts can be made
// is still loaded.
Vessel* GameSaving::LoadVessel(const Scene& scene, const VesselSave& given) {
    if (!scene.world) return nullptr;
    parts::FlightWorld& world = *scene.world;
    parts::KeptRecords& kept = world.State().kept;
    const CelestialBodyData* planet = BodyNamed(scene, given.adress);
    if (!planet) {
        log::Warning("game save: a vessel at an unknown body '", given.adress,
                     "' is kept in the save unloaded");
        kept.vessels.push_back(VesselRecord(given));
        kept.missingBodies.insert(given.adress);
        return nullptr;
    }
    // Parts kept by an earlier load of this flight are tried again like the others.
    VesselSave merged;
    if (!given.keptParts.empty()) {
        merged = given;
        merged.source = VesselRecord(given);
        merged.keptParts.clear();
        // Appended behind the existing parts, so the ids in the joints go on naming the same
        // parts.
        for (const json::Json& p : given.keptParts)
            merged.parts.push_back(parts::Part::Save::FromJson(p));
    }
    // Refers to the caller's save unless there were kept parts to merge, which spares a copy in
    // the plain case.
    const VesselSave& vesselToLoad = given.keptParts.empty() ? given : merged;
    const std::vector<Part*> loaded = LoadParts(scene, vesselToLoad);
    LoadPartsData(vesselToLoad, loaded);
    // The vessel grows from the first part that could be made: for null, B, C that is B.
    auto start = std::find_if(loaded.begin(), loaded.end(), [](Part* p) { return p != nullptr; });
    if (start == loaded.end()) {
        log::Warning("game save: a vessel none of whose parts can be made is kept in the save");
        // The save is kept as it was given, not in its merged form.
        kept.vessels.push_back(VesselRecord(given));
        for (const Part::Save& p : vesselToLoad.parts) kept.missingParts.insert(p.partName);
        return nullptr;
    }

    parts::Fleet& fleet = world.GetFleet();
    Vessel::Motion motion;
    motion.angularVelocityDeg = vesselToLoad.angularVelocity;
    Vessel* vessel =
        fleet.CreateVessel(*start, motion, vesselToLoad.throttle, vesselToLoad.vesselArchivments);
    // Parts no joint reaches from the start part would be left floating: they are kept in the
    // save as they were, like parts without a definition, and leave the scene.
    const std::vector<Part*> cutOff = KeepUnloadedParts(vesselToLoad, loaded, *vessel, kept);
    if (!cutOff.empty()) {
        log::Warning("game save: ", cutOff.size(),
                     " parts not joined to their vessel are kept in the save unloaded");
        fleet.DestroyParts(cutOff, false, true);
    }
    for (Part* p : loaded) {
        if (!p || p->vessel != vessel) continue;
        kept.moduleSaveCount += p->keptModuleSaves.size();
    }
    // The vessel is recentred before it is turned and placed, so the saved rotation and position
    // go to the body in its final form.
    vessel->partsManager.UpdateCenterOfMass();
    vessel->partsManager.ReCenter();

    physics::Body* body = vessel->Body();
    // Changes the rotation only; the position is set by the next call, from global coordinates.
    body->SetTransform(body->Position(), vesselToLoad.rotation);
    world.PlaceBodyAt(*vessel, vesselToLoad.globalPosition);
    // The vessel was created just above, so its flight has to be set up before FlightOf is asked
    // for it.
    world.SyncFlights();
    VesselFlight* flight = world.FlightOf(vessel);
    flight->GetVessel().RCS = vesselToLoad.RCS;

    // Real time needs only the velocity, as the body is already in place. The rails states take
    // position and velocity about the planet, and loaded and unloaded rails are restored alike.
    // For a stationary vessel the last argument tells the two apart.
    switch (vesselToLoad.state) {
        case State::RealTime:
            flight->RestoreRealTime(vesselToLoad.globalVelocity);
            break;
        case State::OnRails:
        case State::OnRailsUnloaded:
            flight->RestoreOnRails(vesselToLoad.globalPosition, vesselToLoad.globalVelocity,
                                   planet);
            break;
        case State::Stationary:
        case State::StationaryUnloaded:
            flight->RestoreStationary(vesselToLoad.globalPosition, planet,
                                      vesselToLoad.state == State::StationaryUnloaded);
            break;
    }
    parts::SetThrottle(*vessel, vessel->throttle);
    return vessel;
}

// Replaces the whole scene with the save. The order is clear, move to the body, set offsets and
// clock, load the vessels, separate overlaps, then choose the main vessel and set the camera.
// False means there is no main vessel, not that nothing was loaded: other vessels may be in the
// scene.
bool GameSaving::LoadGame(const Scene& scene, const GameSave& loadedData) {
    if (!scene.world) return false;
    parts::FlightWorld& world = *scene.world;
    ClearScene(scene);
    // Each vessel is built and then rebuilt about its centre: its colliders enter the broad
    // phase once, at the end.
    const physics::World::ShapeHold hold(world.Physics());

    const int count = int(loadedData.vessels.size());
    // The saved index may be -1 or past the end; in both cases the save counts as having no main
    // vessel.
    const bool hasMain = loadedData.mainVesselId >= 0 && loadedData.mainVesselId < count;
    const VesselSave* main =
        hasMain ? &loadedData.vessels[std::size_t(loadedData.mainVesselId)] : nullptr;
    const CelestialBodyData* body = main ? BodyNamed(scene, main->adress) : nullptr;
    Double3 focus = main ? main->globalPosition : Double3{};
    // Falls back to the start body and then to the planet already loaded. The main vessel's
    // position belongs to a body that was not found, so the focus is replaced as well.
    if (!body) {
        body = BodyNamed(scene, world.startAdress);
        if (!body) body = world.LoadedPlanet();
        // The scene has been cleared by now, so this return leaves it empty.
        if (!body) return false;
        focus = LaunchFocus(*body);
    }
    // The origin has to be in place before LoadVessel puts bodies at their global positions.
    SwitchTo(scene, body, focus);

    world.State().velocityOffset = loadedData.velocityOffset;
    world.globalTime = loadedData.globalTime;
    world.startedTimewarpTime = loadedData.startedTimewapTime;
    if (scene.timewarpPhase) *scene.timewarpPhase = loadedData.timeWarpPhase;
    // Follows from the phase: any phase other than 0 counts as warping.
    world.State().timeWarping = loadedData.timeWarpPhase != 0;
    if (scene.cameraDistanceGame) *scene.cameraDistanceGame = loadedData.camDistance;

    // Kept aligned with the saved list, so the saved indices stay valid when one is skipped.
    std::vector<Vessel*> loaded;
    loaded.reserve(loadedData.vessels.size());
    for (std::size_t i = 0; i < loadedData.vessels.size(); ++i) {
        // If the main vessel ends up as a kept record, that record sits at the old end of the
        // list. With two records kept before, the new one has index 2, and that index is noted as
        // the main vessel.
        const std::size_t keptBefore = world.State().kept.vessels.size();
        loaded.push_back(LoadVessel(scene, loadedData.vessels[i]));
        if (int(i) == loadedData.mainVesselId && !loaded.back() &&
            world.State().kept.vessels.size() > keptBefore)
            world.State().kept.mainVessel = int(keptBefore);
    }
    // These vessels stay out of the loaded list, so they cannot shift the saved indices.
    LoadKeptVessels(scene, loadedData.keptVessels);
    // Runs once all the vessels are present, since an overlap may involve one from either list.
    parts::SeparateOverlappingVessels(world);

    if (scene.planets) scene.planets->FullyLoadTerrain(*body);

    // The list has one entry per saved vessel, so a checked index is in range, but the entry is
    // null if that vessel was not loaded.
    Vessel* mainVessel = hasMain ? loaded[std::size_t(loadedData.mainVesselId)] : nullptr;
    world.GetFleet().SetMainVessel(mainVessel);
    const int selected = loadedData.selectedVesselId;
    world.State().selectedVessel =
        selected >= 0 && selected < count ? loaded[std::size_t(selected)] : nullptr;
    // The map's view comes back as it was for a scene that has a map; it opens it afterwards.
    const bool withMap = scene.mapPosition && scene.mapFollowingAdress;
    // A scene lacking either the map position or the followed address gets the map view switched
    // off, whatever the save says.
    if (scene.mapView) *scene.mapView = withMap && loadedData.mapView;
    if (withMap) {
        *scene.mapPosition = loadedData.mapPosition;
        *scene.mapFollowingAdress = loadedData.mapFollowingAdress;
    }

    if (mainVessel) parts::SetThrottle(*mainVessel, mainVessel->throttle);
    if (scene.planets) scene.planets->UpdateAtmosphereFade();

    // A loaded main vessel also means that its own body was found, so body here is that one and
    // not a fallback.
    if (mainVessel && main) {
        const Double3& p = main->globalPosition;
        world.State().mainVesselHeight = p.magnitude2d() - body->radius;
        // The factor turns radians into degrees. A vessel straight above the body's centre, at x =
        // 0 and positive y, has the angle 90 and so a target roll of 0; one at y = 0 and positive
        // x has the angle 0 and a roll of -90. From cameraSwitchHeightM upwards the roll is 0 at
        // any angle.
        world.State().mainVesselAngleToPlanet = float(std::atan2(p.y, p.x) * 57.29578);
        const float target = world.State().mainVesselHeight < body->cameraSwitchHeightM
                                 ? world.State().mainVesselAngleToPlanet - 90
                                 : 0;
        // No smoothing on load: the camera starts at its target roll.
        if (scene.camTargetAngle) *scene.camTargetAngle = target;
        if (scene.cameraRoll) *scene.cameraRoll = target;
        if (scene.camAngularVelocity) *scene.camAngularVelocity = 0;
    }
    if (!mainVessel) log::Warning("game save: no main vessel could be loaded");
    return mainVessel != nullptr;
}

// Edits the save in place so that a new rocket can start from the pad: clears the pad, and turns
// vessels that are not near it into their unloaded states.
void GameSaving::PrepareForLaunch(GameSave& loadedData, std::string_view startAdress,
                                  const Double3& pad) {
    auto& vessels = loadedData.vessels;
    // The header has no increment, because an erase moves the next vessel into slot i, and
    // stepping on would skip it.
    for (std::size_t i = 0; i < vessels.size();) {
        VesselSave& v = vessels[i];
        const bool atStart = v.adress == startAdress;
        const Double3& p = v.globalPosition;
        // The old rocket still standing on the pad makes way for the new one.
        if (atStart && std::fabs(p.x - pad.x) < 10 && std::fabs(p.y - pad.y) < 40) {
            vessels.erase(vessels.begin() + std::ptrdiff_t(i));
            continue;
        }
        const State before = v.state;
        switch (v.state) {
            case State::Stationary:
                v.state = State::StationaryUnloaded;
                break;
            case State::OnRails:
                v.state = State::OnRailsUnloaded;
                break;
            case State::RealTime: {
                // A vessel at the start body within 1000 of the pad stays in real time. Others are
                // sorted by their speed along each axis: a velocity of (0.5, -3) goes on rails,
                // and (0.5, -0.8) becomes stationary.
                const Double3 d = p - pad;
                if (atStart && d.magnitude2d() <= 1000) break;
                const Double3& w = v.globalVelocity;
                v.state = std::fabs(w.x) > 1 || std::fabs(w.y) > 1 ? State::OnRailsUnloaded
                                                                   : State::StationaryUnloaded;
                break;
            }
            // The unloaded states are already what a launch needs.
            default:
                break;
        }
        // A record kept as it was read carries the new state too.
        if (v.state != before && v.source.is_object()) v.source["state"] = int(v.state);
        ++i;
    }
    // The save's indices no longer name the same vessels; the caller picks the new ones.
    loadedData.mainVesselId = -1;
    loadedData.selectedVesselId = -1;
}

// Takes the save by value, because PrepareForLaunch removes vessels from it and changes their
// states. Unlike LoadGame it looks at the pad instead of a saved vessel, and it picks no main
// vessel.
void GameSaving::LoadForLaunch(const Scene& scene, GameSave loadedData, const Double3& pad) {
    if (!scene.world) return;
    parts::FlightWorld& world = *scene.world;
    ClearScene(scene);
    const physics::World::ShapeHold hold(world.Physics());
    // Has to run before the loop below, so that the old rocket on the pad is never built.
    PrepareForLaunch(loadedData, world.startAdress, pad);
    const CelestialBodyData* body = BodyNamed(scene, world.startAdress);
    // As in LoadGame, the scene is already cleared at this point and stays empty.
    if (!body) {
        log::Warning("game save: no launch body named ", world.startAdress);
        return;
    }
    SwitchTo(scene, body, pad);
    // The saved clock carries on, but the saved velocity offset and time warp do not: a launch
    // starts at rest and at normal speed.
    world.State().velocityOffset = Double3::zero;
    world.globalTime = loadedData.globalTime;
    if (scene.timewarpPhase) *scene.timewarpPhase = 0;
    world.State().timeWarping = false;
    // A vessel that cannot be loaded is kept as a record by LoadVessel, so the result needs no
    // check here.
    for (const VesselSave& v : loadedData.vessels) LoadVessel(scene, v);
    LoadKeptVessels(scene, loadedData.keptVessels);
    parts::SeparateOverlappingVessels(world);
    if (scene.planets) scene.planets->UpdateAtmosphereFade();
}

}  // namespace apo::saving
