#pragma once
// The design record that travels between the build scene, the flight scene, the list of named
// designs and the sharing service, and its JSON form (members in declaration order):
//   {"saveName": s, "cameraPosition": {"x","y","z"},
//    "parts": [{"partName": s, "position": {"x","y"}, "orientation": {"x","y","z"}}, ...],
//    "rotation": 0}
// and the quicksave list {"buildSaves": [design, ...]}, stored in the preference store under
// "ToLaunch" and "BuildQuicksaves".
//
// Designs from the store or from outside are untrusted: reading one checks its size, part
// count, numbers and orientations and refuses anything else with a message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/orientation.h"
#include "design/placed_part.h"
#include "platform/json/json.h"

namespace apo::prefs {
class PreferenceStore;
}

namespace apo::design {

class PartCatalogue;

inline constexpr std::string_view kToLaunchKey = "ToLaunch";
inline constexpr std::string_view kBuildQuicksavesKey = "BuildQuicksaves";
// Where an unreadable quicksave list is kept before a new list replaces it.
inline constexpr std::string_view kBuildQuicksavesBackupKey = "BuildQuicksaves.unreadable";

struct BuildSave {
    struct PlacedPartSave {
        std::string partName;
        Vec2 position;
        Orientation orientation;

        PlacedPartSave() = default;
        PlacedPartSave(std::string partName_, Vec2 position_, Orientation orientation_)
            : partName(std::move(partName_)), position(position_), orientation(orientation_) {}
        explicit PlacedPartSave(const PlacedPart& part);

        static std::vector<PlacedPartSave> ToSave(const PartList& parts);
        // Icon-less placed parts for every record the catalogue knows, same order.
        static PartList FromSave(const std::vector<PlacedPartSave>& parts,
                                 const PartCatalogue& partDatabase);

        json::Json ToJson() const;
    };

    // The format written in every design as "formatVersion" (after "rotation"). A design without
    // one is of format 1 (written before the member existed); a newer format than this game
    // knows is refused with a message.
    static constexpr int kFormatVersion = 1;

    // Limits on untrusted designs.
    static constexpr std::size_t kMaxTextBytes = 256 * 1024;
    static constexpr std::size_t kMaxParts = 1000;
    // Positions beyond this (grid units) are refused: far past any build area, and kept small
    // enough that sums of them stay finite in single precision.
    static constexpr double kMaxCoordinate = 1e6;

    std::string saveName;
    Vec3 cameraPosition;
    std::vector<PlacedPartSave> parts;
    int rotation = 0;  // always written as 0; read and ignored

    BuildSave() = default;
    BuildSave(std::string saveName_, Vec3 cameraPosition_, const PartList& parts_, int rotation_);

    json::Json ToJson() const;
    // Compact JSON text.
    std::string ToJsonText() const;
    // Reads a parsed design; nullopt with a reason on anything that is not a sound design.
    static std::optional<BuildSave> FromJson(const json::Json& value, std::string* error);
    // Parses and reads design text (size-limited); nullopt with a reason.
    static std::optional<BuildSave> Parse(std::string_view text, std::string* error);
    // The text of a design file: a regular file of at most kMaxTextBytes; nullopt with a
    // reason that names the path.
    static std::optional<std::string> ReadFile(const std::string& path, std::string* error);
};

struct BuildQuicksaves {
    // Limits on the stored list as a whole.
    static constexpr std::size_t kMaxTextBytes = 64u << 20;
    static constexpr std::size_t kMaxSaves = 10000;

    std::vector<BuildSave> buildSaves;  // oldest first
    // Entries of the stored text that were not sound designs and were left out (not written).
    int skipped = 0;

    json::Json ToJson() const;
    // nullopt with a reason when the text is not a list at all; unsound entries are skipped
    // (logged) and counted in skipped.
    static std::optional<BuildQuicksaves> Parse(std::string_view text, std::string* error);

    // The stored list; an empty list when the key is empty or absent, and also (logged) when
    // the stored text is unreadable. Unsound entries are left out.
    static BuildQuicksaves LoadBuildQuicksaves(prefs::PreferenceStore& store);
    // Load, append, store. A stored list that is unreadable or has unsound entries is first
    // kept under a free backup key, so nothing stored is lost.
    static void AddQuicksave(prefs::PreferenceStore& store, const BuildSave& newSave);
    // Removes entry index when 0 <= index < count; stores the list in any case.
    static void RemoveQuicksaveAt(prefs::PreferenceStore& store, int index);
    // Gives entry index a new name; false (nothing written) when there is no such entry.
    static bool RenameQuicksaveAt(prefs::PreferenceStore& store, int index, std::string name);
    static void SaveBuildQuicksaves(prefs::PreferenceStore& store,
                                    const BuildQuicksaves& buildQuicksaves);
    static int QuicksavesCount(prefs::PreferenceStore& store);
};

// The launch hand-off: written by the build scene, read by the flight scene.
void SaveToLaunch(prefs::PreferenceStore& store, const BuildSave& save);
// nullopt with a reason when the key is absent or its text is not a sound design.
std::optional<BuildSave> LoadToLaunch(prefs::PreferenceStore& store, std::string* error);

}  // namespace apo::design
