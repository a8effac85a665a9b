// The persistent save in the preference store.

#include <functional>

#include "flight/flight_world.h"
#include "game/save_key.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using GameSave = GameSaving::GameSave;

constexpr std::string_view kKey = SaveKeyName(SaveKey::PersistantGameSave);

// What this run last wrote under the key, so a text known to be sound is not parsed again
// before every automatic save.
std::size_t& LastWrittenHash() {
    static std::size_t hash = 0;
    return hash;
}

// Keeps an unreadable stored save under a backup key before anything can overwrite it; the
// same text is kept once.
void KeepUnreadable(prefs::PreferenceStore& store, const std::string& text) {
    std::string key(GameSaving::kPersistantBackupKey);
    for (int n = 2; store.HasKey(key) && n < 1000; ++n) {
        if (store.GetString(key, "") == text) return;
        key = std::string(GameSaving::kPersistantBackupKey) + "." + std::to_string(n);
    }
    if (store.HasKey(key) && store.GetString(key, "") == text) return;
    store.SetString(key, text);
    store.Flush();
    log::Warning("game save: the unreadable persistent save is kept under '", key, "'");
}

}  // namespace

std::optional<GameSave> GameSave::LoadPersistant(prefs::PreferenceStore& store) {
    const std::string text = store.GetString(kKey, "");
    if (text.empty()) return std::nullopt;
    std::string error;
    auto save = Parse(text, &error);
    if (!save) {
        log::Warning("game save: the persistent save cannot be read: ", error);
        KeepUnreadable(store, text);
    }
    return save;
}

std::optional<GameSave> GameSave::LoadPersistant() {
    return LoadPersistant(prefs::Global());
}

void GameSave::UpdatePersistantSave(const Scene& scene, prefs::PreferenceStore& store) {
    if (!scene.world) return;
    if (auto old = store.GetString(kKey);
        old && !old->empty() && std::hash<std::string>{}(*old) != LastWrittenHash() && !Parse(*old))
        KeepUnreadable(store, *old);
    // Records this build could not load are written back; the text before the first such
    // write is kept as well, in case anything was still lost on the way.
    if (auto old = store.GetString(kKey); old && !old->empty() && scene.world->State().kept.Any() &&
                                          !store.HasKey(kIncompleteBackupKey)) {
        store.SetString(kIncompleteBackupKey, *old);
        log::Warning("game save: the saved flight before this incomplete load is kept under '",
                     kIncompleteBackupKey, "'");
    }
    const std::string text =
        GetGameSaveData(scene, std::string(kPersistantSaveName)).ToJsonString();
    store.SetString(kKey, text);
    store.Flush();
    LastWrittenHash() = std::hash<std::string>{}(text);
}

void GameSave::UpdatePersistantSave(const Scene& scene) {
    UpdatePersistantSave(scene, prefs::Global());
}

void GameSave::DeletePersistant(prefs::PreferenceStore& store) {
    store.DeleteKey(kKey);
    store.DeleteKey(SaveKeyName(SaveKey::ToLaunch));
    store.Flush();
    LastWrittenHash() = 0;
}

void GameSave::DeletePersistant() {
    DeletePersistant(prefs::Global());
}

}  // namespace apo::saving
