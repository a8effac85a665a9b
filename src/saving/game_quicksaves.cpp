/*
 * Edits a list of game saves that lives as one JSON text in a preference store. Adding, removing
 * and renaming load the whole list with LoadForChange, alter it in memory and write it back with
 * Store. LoadForChange first copies a text that did not parse completely to a backup key, since
 * Store replaces it. Indices count the entries that parsed, not the positions in the stored text.
 */
#include "saving/game_quicksaves.h"

#include <functional>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace apo::saving {
namespace {

using GameSave = GameSaving::GameSave;

// The stored list, or nullopt when the stored text exists but cannot be read.
std::optional<GameQuicksaves> ReadStored(prefs::PreferenceStore& store, std::string* text) {
    *text = store.GetString(kGameQuicksavesKey, "");
    // An absent key also gives an empty text, so a store without a list reads as an empty list
    // with nothing skipped, and neither a warning nor a backup follows.
    if (text->empty()) return GameQuicksaves{};
    std::string error;
    auto list = GameQuicksaves::Parse(*text, &error);
    if (!list) log::Warning("GameQuicksaves: stored list unreadable: ", error);
    return list;
}

// Keeps the stored text under a backup key; the same text is kept once.
void KeepAside(prefs::PreferenceStore& store, const std::string& text) {
    std::string key(kGameQuicksavesBackupKey);
    // Looks for the first unused key and returns early when the same text is already kept. If the
    // plain key and ".2" hold other texts, the third test finds ".3" unused and the text goes
    // there.
    for (int n = 2; store.HasKey(key); ++n) {
        if (store.GetString(key, "") == text) return;
        if (n >= 1000) break;
        key = std::string(kGameQuicksavesBackupKey) + "." + std::to_string(n);
    }
    store.SetString(key, text);
    log::Warning("GameQuicksaves: the list as stored is kept under '", key, "'");
}

// The stored list for a change: a text that is unreadable, in whole or in part, is kept aside.
GameQuicksaves LoadForChange(prefs::PreferenceStore& store) {
    std::string text;
    auto list = ReadStored(store, &text);
    if (list && list->skipped == 0) return std::move(*list);
    KeepAside(store, text);
    if (!list) return {};
    list->skipped = 0;
    return std::move(*list);
}

void Store(prefs::PreferenceStore& store, const GameQuicksaves& list) {
    store.SetString(kGameQuicksavesKey, json::Dump(list.ToJson()));
    store.Flush();
}

}  // namespace

json::Json GameQuicksaves::ToJson() const {
    json::Json j = json::Json::object();
    j["quicksaves"] = json::Json::array();
    for (const GameSave& s : quicksaves) j["quicksaves"].push_back(s.ToJson());
    return j;
}

std::optional<GameQuicksaves> GameQuicksaves::Parse(std::string_view text, std::string* error) {
    std::string why;
    auto value = json::Parse(text, &why, kMaxTextBytes, 40);
    if (!value || !value->is_object()) {
        if (error)
            *error = value ? "the list of saved games is not a JSON object"
                           : "the list of saved games is not valid JSON: " + why;
        return std::nullopt;
    }
    GameQuicksaves list;
    auto it = value->find("quicksaves");
    if (it == value->end()) return list;
    if (!it->is_array() || it->size() > kMaxSaves) {
        if (error) *error = "quicksaves is not a list of at most 10000 saved games";
        return std::nullopt;
    }
    // A refused entry leaves no gap: if entry 1 of 0, 1, 2 fails, entry 2 of the text becomes
    // index 1 of the list and skipped is 1. The log gives the position in the text.
    for (std::size_t i = 0; i < it->size(); ++i) {
        std::string reason;
        auto save = GameSave::FromJson((*it)[i], &reason);
        if (!save) {
            log::Warning("GameQuicksaves: saved game ", i, " left out: ", reason);
            ++list.skipped;
            continue;
        }
        list.quicksaves.push_back(std::move(*save));
    }
    return list;
}

GameQuicksaves GameQuicksaves::LoadQuicksaves(prefs::PreferenceStore& store) {
    std::string text;
    auto list = ReadStored(store, &text);
    return list ? std::move(*list) : GameQuicksaves{};
}

void GameQuicksaves::AddQuicksave(prefs::PreferenceStore& store, const GameSave& save) {
    GameQuicksaves list = LoadForChange(store);
    list.quicksaves.push_back(save);
    Store(store, list);
}

void GameQuicksaves::RemoveQuicksaveAt(prefs::PreferenceStore& store, int index) {
    GameQuicksaves list = LoadForChange(store);
    if (index < 0 || std::size_t(index) >= list.quicksaves.size()) return;
    list.quicksaves.erase(list.quicksaves.begin() + index);
    Store(store, list);
}

// The index alone picks the entry; names are not compared, so two saves can share one.
bool GameQuicksaves::RenameQuicksaveAt(prefs::PreferenceStore& store, int index, std::string name) {
    GameQuicksaves list = LoadForChange(store);
    if (index < 0 || std::size_t(index) >= list.quicksaves.size()) return false;
    list.quicksaves[std::size_t(index)].saveName = std::move(name);
    Store(store, list);
    return true;
}

void GameQuicksaves::SaveQuicksaves(prefs::PreferenceStore& store, const GameQuicksaves& list) {
    std::string text;
    // The stored text is read here just to decide on a backup; its entries are not merged into the
    // given list, which replaces them.
    if (auto stored = ReadStored(store, &text); !stored || stored->skipped > 0)
        KeepAside(store, text);
    Store(store, list);
}

int GameQuicksaves::QuicksavesCount(prefs::PreferenceStore& store) {
    // The count of the text last counted; a list of flights can be megabytes long.
    static const prefs::PreferenceStore* countedStore = nullptr;
    static std::size_t countedHash = 0;
    static int counted = 0;
    const std::string text = store.GetString(kGameQuicksavesKey, "");
    const std::size_t hash = std::hash<std::string>{}(text);
    // One store and one text are remembered, so alternating between two stores parses on each
    // call. The null countedStore forces the first parse. An unreadable text counts as 0, and that
    // is remembered too, so its warning is not repeated while the text stays the same.
    if (countedStore != &store || countedHash != hash) {
        std::string ignored;
        auto list = ReadStored(store, &ignored);
        counted = list ? int(list->quicksaves.size()) : 0;
        countedStore = &store;
        countedHash = hash;
    }
    return counted;
}

// Position i here is the index that the remove and rename calls take, as long as the list has not
// changed in between.
std::vector<std::string> GameQuicksaves::Names(prefs::PreferenceStore& store) {
    std::vector<std::string> names;
    for (const GameSave& s : LoadQuicksaves(store).quicksaves) names.push_back(s.saveName);
    return names;
}

}  // namespace apo::saving
