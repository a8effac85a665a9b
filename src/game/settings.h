#pragma once
// Player settings: on/off flags, one integer key each in the preference store under the setting's
// name. 1 means on; anything else, absence included, means off. A setting turned off is stored
// as an absent key, so the store holds only the settings that are on.

#include <string_view>

namespace apo::prefs {
class PreferenceStore;
}

namespace apo::saving {

enum class SettingKey {
    seenBuildInstructions,
    seenGameInstructions,
    seenMapInstructions,
    seenTimewarpInstructions,
    disableMusic,
    disableSound,
    disableAutoRotate,
    disable60fps,
    infiniteFuel,
    noDrag,
    unbreakableParts,
    noGravity,
    orbitInfo,
    askedToRate1,
    askedToRate2,
    hasRated,
};

std::string_view SettingKeyName(SettingKey key);

bool LoadSetting(const prefs::PreferenceStore& store, SettingKey key);
// Whether the setting's key is stored at all.
bool HasSetting(const prefs::PreferenceStore& store, SettingKey key);
// Stores 1 (on) or deletes the key (off) and flushes, so a toggle survives the game being killed.
void SaveSetting(prefs::PreferenceStore& store, SettingKey key, bool on);
// Flips the stored value and returns the new one.
bool ToggleSetting(prefs::PreferenceStore& store, SettingKey key);

// The same against the process-wide store.
bool LoadSetting(SettingKey key);
bool HasSetting(SettingKey key);
void SaveSetting(SettingKey key, bool on);
bool ToggleSetting(SettingKey key);

}  // namespace apo::saving
