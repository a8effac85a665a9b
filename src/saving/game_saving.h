#pragma once
// The running flight as one record: game time, warp, camera and map state, the floating origin
// and every vessel with its parts, joints, milestones and motion. The same record is the
// persistent save (written every 15 s and when the flight scene is left), a named quicksave,
// and the world a new rocket is launched into.
//
// Global positions: metres from the centre of the body named `adress`; velocities m/s relative
// to it; rotations degrees, angular velocities degrees per second.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flight/vessel_lifecycle.h"
#include "orbits/double3.h"
#include "parts/joint.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/json/json.h"

namespace apo::prefs {
class PreferenceStore;
}
namespace apo::terrain {
class PlanetManager;
}
namespace apo::parts {
class FlightWorld;
}

namespace apo::saving {

struct GameSaving {
    // What the save reads from and writes into: the flight world and the controller's own
    // fields. Only the world is required; tools and tests leave the rest unset.
    struct Scene {
        parts::FlightWorld* world = nullptr;
        terrain::PlanetManager* planets = nullptr;
        int* timewarpPhase = nullptr;
        float* cameraDistanceGame = nullptr;
        float* camTargetAngle = nullptr;
        float* cameraRoll = nullptr;
        float* camAngularVelocity = nullptr;
        bool* mapView = nullptr;
        // The map's view: written into the save and restored from it when given; without
        // them the save shows the main vessel's body around the vessel and loads closed.
        orbits::Double3* mapPosition = nullptr;
        std::string* mapFollowingAdress = nullptr;
    };

    struct VesselSave {
        std::string adress;
        orbits::Double3 globalPosition;
        orbits::Double3 globalVelocity;
        float rotation = 0;
        float angularVelocity = 0;
        parts::VesselFlight::State state = parts::VesselFlight::State::RealTime;
        parts::Vessel::Throttle throttle;
        std::vector<parts::Part::Save> parts;
        std::vector<parts::Part::Joint::Save> joints;
        std::vector<std::string> vesselArchivments;
        bool RCS = false;
        // Part records this build could not rebuild, written after `parts` as they were read;
        // `joints` number them from parts.size() on.
        std::vector<json::Json> keptParts;
        // The record as it was read; null for a save made from the scene.
        json::Json source;

        json::Json ToJson() const;
        // Members by name; unknown ones ignored, absent or mistyped ones keep their defaults.
        static VesselSave FromJson(const json::Json& j);
    };

    struct GameSave {
        std::string saveName;
        double globalTime = 0;
        int timeWarpPhase = 0;
        double startedTimewapTime = 0;
        float camDistance = 23;
        bool mapView = false;
        orbits::Double3 mapPosition;
        std::string mapFollowingAdress;
        int mainVesselId = -1;
        int selectedVesselId = -1;
        std::vector<VesselSave> vessels;
        orbits::Double3 positionOffset;
        orbits::Double3 velocityOffset;
        // Vessel records this build could not load, written after `vessels` as they were read.
        std::vector<json::Json> keptVessels;

        json::Json ToJson() const;
        std::string ToJsonString() const;
        // The record from a parsed document; nullopt with the reason when it is not a save or
        // is beyond the limits below.
        static std::optional<GameSave> FromJson(const json::Json& j, std::string* error = nullptr);
        static std::optional<GameSave> Parse(std::string_view text, std::string* error = nullptr);

        // The stored persistent save, or nullopt when there is none or it cannot be read (the
        // reason logged; an unreadable text is kept under kPersistantBackupKey first).
        static std::optional<GameSave> LoadPersistant();
        static std::optional<GameSave> LoadPersistant(prefs::PreferenceStore& store);
        // Stores the scene as "Persistant Game Save" and flushes the store.
        static void UpdatePersistantSave(const Scene& scene);
        static void UpdatePersistantSave(const Scene& scene, prefs::PreferenceStore& store);
        // Erases the persistent save and the design to launch, and flushes. Named designs,
        // quicksaves, settings and kept-aside unreadable saves stay.
        static void DeletePersistant();
        static void DeletePersistant(prefs::PreferenceStore& store);
    };

    // The format written in every record as "formatVersion" (after every other member). A record
    // without one is of format 1 (written before the member existed); a newer format than this
    // game knows is refused with a message, and the stored text is kept.
    static constexpr int kFormatVersion = 1;

    // Limits on a record read from outside.
    static constexpr std::size_t kMaxSaveBytes = 32u << 20;
    static constexpr std::size_t kMaxVessels = 2000;
    static constexpr std::size_t kMaxParts = 20000;  // over all vessels
    static constexpr std::size_t kMaxJoints = 80000;
    static constexpr std::size_t kMaxArchivments = 2000;
    static constexpr std::size_t kMaxModuleSaves = 64;    // per part
    static constexpr std::size_t kMaxSavedValues = 4096;  // per module
    static constexpr std::string_view kPersistantSaveName = "Persistant Game Save";
    static constexpr std::string_view kPersistantBackupKey = "PersistantGameSave.unreadable";
    // The persistent save as it was before the first autosave of a flight that could not load
    // all of it (kept once: the oldest such text stays).
    static constexpr std::string_view kIncompleteBackupKey =
        "PersistantGameSave.beforeMissingContent";

    static GameSave GetGameSaveData(const Scene& scene, std::string saveName);
    static std::vector<VesselSave> GetVesselSaveData(
        const Scene& scene, const std::vector<parts::Vessel*>& vesselsToSave);
    static std::vector<parts::Part::Save> GetPartsSaveData(
        const std::vector<parts::Part*>& partsToSave);
    static std::vector<parts::Part::Joint::Save> GetPartsJointsSave(
        const std::vector<parts::Part*>& parts);
    // Position of the vessel in the fleet's list, -1 if absent or null.
    static int GetVesselListIndex(const Scene& scene, const parts::Vessel* vessel);

    // Replaces the scene by the save; false when the save names no main vessel that loads (the
    // other vessels are there, the scene has no main vessel).
    static bool LoadGame(const Scene& scene, const GameSave& loadedData);
    // The saved world around the launch pad without a main vessel: the old rocket on the pad
    // is removed, vessels far away are unloaded. The caller then launches the new rocket.
    static void LoadForLaunch(const Scene& scene, GameSave loadedData,
                              const orbits::Double3& launchPadPosition);
    // The removal and state rules of LoadForLaunch on the save alone.
    static void PrepareForLaunch(GameSave& loadedData, std::string_view startAdress,
                                 const orbits::Double3& launchPadPosition);
    // The new vessel, or nullptr when none of its parts can be made.
    static parts::Vessel* LoadVessel(const Scene& scene, const VesselSave& vesselToLoad);
    // One entry per saved part, nullptr where the definition is missing; joints made between them.
    static std::vector<parts::Part*> LoadParts(const Scene& scene, const VesselSave& vesselToLoad);
    static void LoadPartsData(const VesselSave& vesselToLoad,
                              const std::vector<parts::Part*>& loadedParts);
    // Destroys every vessel.
    static void ClearScene(const Scene& scene);
};

}  // namespace apo::saving
