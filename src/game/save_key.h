#pragma once
// Keys of the preference store under which whole records are kept; each is stored under the
// enumerator's name.

#include <string_view>

namespace apo::saving {

enum class SaveKey {
    ToLaunch = 0,
    PersistantGameSave = 1,
    Settings = 2,
    BuildQuicksaves = 3,
    GameQuicksaves = 4
};

constexpr std::string_view SaveKeyName(SaveKey key) {
    switch (key) {
        case SaveKey::ToLaunch:
            return "ToLaunch";
        case SaveKey::PersistantGameSave:
            return "PersistantGameSave";
        case SaveKey::Settings:
            return "Settings";
        case SaveKey::BuildQuicksaves:
            return "BuildQuicksaves";
        case SaveKey::GameQuicksaves:
            return "GameQuicksaves";
    }
    return "";
}

}  // namespace apo::saving
