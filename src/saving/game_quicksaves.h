#pragma once
// The player's named flights: one list of game saves, oldest first, stored as
// {"quicksaves": [game save, ...]} under the key "GameQuicksaves". Every call reads the list
// afresh from the store. A stored list that cannot be read, or that holds entries that cannot,
// is kept aside under "GameQuicksaves.unreadable" (then ".2", ".3", ...) before any change
// writes over it, so nothing the player saved is lost.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "saving/game_saving.h"

namespace apo::prefs {
class PreferenceStore;
}

namespace apo::saving {

inline constexpr std::string_view kGameQuicksavesKey = "GameQuicksaves";
inline constexpr std::string_view kGameQuicksavesBackupKey = "GameQuicksaves.unreadable";

struct GameQuicksaves {
    static constexpr std::size_t kMaxTextBytes = 256u << 20;
    static constexpr std::size_t kMaxSaves = 10000;

    std::vector<GameSaving::GameSave> quicksaves;  // oldest first
    // Entries of the stored text that could not be read and were left out.
    int skipped = 0;

    json::Json ToJson() const;
    // nullopt with a reason when the text is not a list at all; unreadable entries are left out
    // (logged) and counted in skipped.
    static std::optional<GameQuicksaves> Parse(std::string_view text, std::string* error);

    // The stored list; empty when the key is absent or empty, or (logged) unreadable.
    static GameQuicksaves LoadQuicksaves(prefs::PreferenceStore& store);
    // Load, append at the end, store and flush.
    static void AddQuicksave(prefs::PreferenceStore& store, const GameSaving::GameSave& save);
    // Removes entry index when 0 <= index < count; otherwise nothing is written.
    static void RemoveQuicksaveAt(prefs::PreferenceStore& store, int index);
    // Gives entry index a new name; false when there is no such entry.
    static bool RenameQuicksaveAt(prefs::PreferenceStore& store, int index, std::string name);
    // Stores the given list (a stored list that cannot be read is kept aside first).
    static void SaveQuicksaves(prefs::PreferenceStore& store, const GameQuicksaves& list);
    // Number of readable entries; the stored text is parsed only when it changed.
    static int QuicksavesCount(prefs::PreferenceStore& store);
    // Just the names, in order.
    static std::vector<std::string> Names(prefs::PreferenceStore& store);
};

}  // namespace apo::saving
