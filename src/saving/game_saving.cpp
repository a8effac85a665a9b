// Writing the scene into a save.

#include <cmath>

#include "flight/flight_world.h"
#include "parts/fleet.h"
#include "platform/log/log.h"
#include "platform/physics/body.h"
#include "saving/game_saving.h"
#include "saving/kept_records.h"

namespace apo::saving {
namespace {

using orbits::Double3;
using parts::Part;
using parts::Vessel;
using parts::VesselFlight;

constexpr double kMapScale = 10000;  // metres per map unit

bool Finite(const Double3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Borrowed pointers in fleet order, empty without a world. GetGameSaveData pairs this list with
// GetVesselListIndex by position, so both must take their order from here.
std::vector<Vessel*> FleetVessels(const GameSaving::Scene& scene) {
    std::vector<Vessel*> all;
    if (!scene.world) return all;
    for (const auto& v : scene.world->GetFleet().Vessels()) all.push_back(v.get());
    return all;
}

// A vessel that cannot be loaded back (no parts, or lost in numbers) is left out of the save
// instead of making the whole save unusable.
bool Savable(const GameSaving::VesselSave& s) {
    // Velocity is not tested, because GetVesselSaveData has already replaced an unusable one by
    // zero.
    return !s.parts.empty() && Finite(s.globalPosition);
}

}  // namespace

// Counts over the whole fleet, including vessels that a save later leaves out, so the result is
// not yet an index into GameSave::vessels.
int GameSaving::GetVesselListIndex(const Scene& scene, const Vessel* vessel) {
    if (!vessel) return -1;
    const std::vector<Vessel*> all = FleetVessels(scene);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == vessel) return int(i);
    return -1;
}

// Records come out in list order; the joint indices from GetPartsJointsSave refer to positions in
// the same list.
std::vector<Part::Save> GameSaving::GetPartsSaveData(const std::vector<Part*>& partsToSave) {
    std::vector<Part::Save> saves;
    saves.reserve(partsToSave.size());
    for (Part* p : partsToSave)
        if (p) saves.emplace_back(*p, p->orientation, partsToSave);
    return saves;
}

std::vector<Part::Joint::Save> GameSaving::GetPartsJointsSave(const std::vector<Part*>& parts) {
    std::vector<Part::Joint::Save> saves;
    for (Part* p : parts) {
        if (!p) continue;
        // Each joint is held by both its parts: written once, from its fromPart.
        for (const auto& joint : p->joints) {
            if (!joint || joint->fromPart != p) continue;
            saves.emplace_back(Part::GetPartListIndex(p, parts),
                               Part::GetPartListIndex(joint->toPart, parts), joint->anchor,
                               joint->fromSurfaceIndex, joint->toSurfaceIndex, joint->resourceFlow);
        }
    }
    return saves;
}

// Gives one record per entry, so result i belongs to vesselsToSave[i], which GetGameSaveData
// relies on. A null entry gets a default record without parts, and Savable later drops it.
std::vector<GameSaving::VesselSave> GameSaving::GetVesselSaveData(
    const Scene& scene, const std::vector<Vessel*>& vesselsToSave) {
    std::vector<VesselSave> saves;
    KeptWriter kept;
    for (Vessel* vessel : vesselsToSave) {
        VesselSave s;
        if (!vessel) {
            saves.push_back(s);
            continue;
        }
        physics::Body* body = vessel->Body();
        VesselFlight* flight = scene.world ? scene.world->FlightOf(vessel) : nullptr;
        if (flight) {
            s.state = flight->state;
            const orbits::CelestialBodyData* planet = flight->GetVesselPlanet();
            s.adress = planet ? planet->bodyName : std::string();
            s.globalPosition = flight->GetGlobalPosition();
            s.globalVelocity = flight->GetGlobalVelocity();
            s.RCS = flight->GetVessel().RCS;
        } else if (body) {
            // Not yet known to the flight world (made this frame): it flies in real time.
            const engine::Vec2 c = body->WorldCenter(), v = body->LinearVelocity();
            // Body coordinates are relative to the floating origin, so its offset is added: offset
            // x 600000 and centre x 12 give 600012. State keeps its RealTime default on this path,
            // and RCS stays false.
            s.globalPosition = scene.world->State().positionOffset + Double3{c.x, c.y, 0};
            s.globalVelocity = scene.world->State().velocityOffset + Double3{v.x, v.y, 0};
            const auto* planet = scene.world ? scene.world->LoadedPlanet() : nullptr;
            s.adress = planet ? planet->bodyName : std::string();
        }
        // Applies to both cases above, since the angles come from the physics body; a vessel
        // without one keeps 0 for both.
        if (body) {
            s.rotation = std::isfinite(body->AngleDeg()) ? body->AngleDeg() : 0;
            s.angularVelocity =
                std::isfinite(body->AngularVelocityDeg()) ? body->AngularVelocityDeg() : 0;
        }
        // An unusable velocity has a harmless substitute, so the vessel is kept; an unusable
        // position has none, and Savable drops the vessel for it.
        if (!Finite(s.globalVelocity)) {
            log::Warning("game save: ", vessel->name, " has no usable velocity; saved at rest");
            s.globalVelocity = Double3::zero;
        }
        s.throttle = vessel->throttle;
        s.parts = GetPartsSaveData(vessel->partsManager.parts);
        s.joints = GetPartsJointsSave(vessel->partsManager.parts);
        // Comes after parts and joints are assigned, as those assignments would overwrite anything
        // put there earlier. saves.size() is the index this record gets, because it is pushed just
        // below.
        kept.Write(s, saves.size(), vessel->partsManager.parts);
        s.vesselArchivments = vessel->vesselAchievements;
        saves.push_back(std::move(s));
    }
    return saves;
}

GameSaving::GameSave GameSaving::GetGameSaveData(const Scene& scene, std::string saveName) {
    GameSave save;
    save.saveName = std::move(saveName);
    if (scene.world) {
        save.globalTime = scene.world->globalTime;
        save.startedTimewapTime = scene.world->startedTimewarpTime;
    }
    if (scene.timewarpPhase) save.timeWarpPhase = *scene.timewarpPhase;
    if (scene.cameraDistanceGame) save.camDistance = *scene.cameraDistanceGame;
    // Stands in for the flight state when there is no world, so the code below needs no further
    // test for it. It must outlive the reference, hence a named local.
    const parts::FlightState none;
    const parts::FlightState& flight = scene.world ? scene.world->State() : none;
    save.positionOffset = flight.positionOffset;
    save.velocityOffset = flight.velocityOffset;

    const std::vector<Vessel*> all = FleetVessels(scene);
    std::vector<VesselSave> saves = GetVesselSaveData(scene, all);
    const int mainIndex = GetVesselListIndex(scene, flight.mainVessel);
    const int selectedIndex = GetVesselListIndex(scene, flight.selectedVessel);
    // Leaving a vessel out shifts the ones after it: the indices follow the written list.
    for (std::size_t i = 0; i < saves.size(); ++i) {
        // For a fleet A, B, C where B has no parts and C is the main vessel, mainIndex is 2. A is
        // written as 0, B is skipped, and at C written is 1, so mainVesselId becomes 1. An index
        // of -1 matches no i and leaves the id at -1.
        const int written = int(save.vessels.size());
        if (!Savable(saves[i])) {
            log::Warning("game save: ", all[i] ? all[i]->name : std::string("a vessel"),
                         saves[i].parts.empty() ? " has no parts" : " has no usable position",
                         "; left out of the save");
            continue;
        }
        if (int(i) == mainIndex) save.mainVesselId = written;
        if (int(i) == selectedIndex) save.selectedVesselId = written;
        save.vessels.push_back(std::move(saves[i]));
    }

    // What the flight could not load goes back in after its own vessels; while the flight has no
    // main vessel of its own, the kept one stays the main vessel.
    save.keptVessels = flight.kept.vessels;
    // The id is also still -1 when the main vessel was left out above. Kept vessels follow the
    // written ones in the JSON array, so with 4 written vessels the kept vessel 1 gets id 5.
    if (save.mainVesselId == -1 && flight.kept.mainVessel >= 0 &&
        std::size_t(flight.kept.mainVessel) < flight.kept.vessels.size())
        save.mainVesselId = int(save.vessels.size()) + flight.kept.mainVessel;

    // Without a map the save shows the main vessel's body around the vessel, closed.
    save.mapView = false;
    // Position and body name are used together or not at all; mapView too is taken over only when
    // both are there.
    if (scene.mapPosition && scene.mapFollowingAdress && !scene.mapFollowingAdress->empty()) {
        save.mapView = scene.mapView && *scene.mapView;
        save.mapPosition = *scene.mapPosition;
        save.mapFollowingAdress = *scene.mapFollowingAdress;
    } else if (save.mainVesselId >= 0 && std::size_t(save.mainVesselId) < save.vessels.size()) {
        // The bound in the condition matters because mainVesselId can name a kept vessel, which is
        // not in save.vessels; that case goes on to the next branch.
        const VesselSave& main = save.vessels[std::size_t(save.mainVesselId)];
        const Double3& p = main.globalPosition;
        // A vessel at x 600000, y 0 gives map position 60, 0 and a z of -(60 / 20) = -3, so z
        // grows with the distance from the body's centre.
        save.mapPosition = {p.x / kMapScale, p.y / kMapScale, -(p.magnitude2d() / kMapScale / 20)};
        save.mapFollowingAdress = main.adress;
    } else if (scene.world && scene.world->LoadedPlanet()) {
        // Just the body is named here; mapPosition keeps its default.
        save.mapFollowingAdress = scene.world->LoadedPlanet()->bodyName;
    }
    return save;
}

}  // namespace apo::saving
