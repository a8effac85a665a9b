/*
 * Translates each setting to a fixed text key and reads or writes its flag in a preference store.
 * Loading, testing and saving go through SettingKeyName, and toggling is a load followed by a
 * save. The overloads without a store pass prefs::Global() to the ones that take it, so both forms
 * follow the same rules.
 */
#include "game/settings.h"

#include "platform/prefs/prefs.h"

namespace apo::saving {

// These texts are the stored keys: if one changes, a value saved under the old text is no longer
// found and the setting reads as off. A new enumerator needs its own case here.
std::string_view SettingKeyName(SettingKey key) {
    switch (key) {
        case SettingKey::seenBuildInstructions:
            return "seenBuildInstructions";
        case SettingKey::seenGameInstructions:
            return "seenGameInstructions";
        case SettingKey::seenMapInstructions:
            return "seenMapInstructions";
        case SettingKey::seenTimewarpInstructions:
            return "seenTimewarpInstructions";
        case SettingKey::disableMusic:
            return "disableMusic";
        case SettingKey::disableSound:
            return "disableSound";
        case SettingKey::disableAutoRotate:
            return "disableAutoRotate";
        case SettingKey::disable60fps:
            return "disable60fps";
        case SettingKey::infiniteFuel:
            return "infiniteFuel";
        case SettingKey::noDrag:
            return "noDrag";
        case SettingKey::unbreakableParts:
            return "unbreakableParts";
        case SettingKey::noGravity:
            return "noGravity";
        case SettingKey::orbitInfo:
            return "orbitInfo";
        case SettingKey::askedToRate1:
            return "askedToRate1";
        case SettingKey::askedToRate2:
            return "askedToRate2";
        case SettingKey::hasRated:
            return "hasRated";
    }
    return "";
}

// Zero is the fallback for an absent key, and a stored 2 also reads as off because only 1 counts.
bool LoadSetting(const prefs::PreferenceStore& store, SettingKey key) {
    return store.GetInt(SettingKeyName(key), 0) == 1;
}

bool HasSetting(const prefs::PreferenceStore& store, SettingKey key) {
    return store.HasKey(SettingKeyName(key));
}

void SaveSetting(prefs::PreferenceStore& store, SettingKey key, bool on) {
    if (on)
        store.SetInt(SettingKeyName(key), 1);
    else
        store.DeleteKey(SettingKeyName(key));
    store.Flush();
}

// A stored 0 or 2 reads as off, so toggling it writes 1; a stored 1 is deleted.
bool ToggleSetting(prefs::PreferenceStore& store, SettingKey key) {
    bool on = !LoadSetting(store, key);
    SaveSetting(store, key, on);
    return on;
}

bool LoadSetting(SettingKey key) {
    return LoadSetting(prefs::Global(), key);
}
bool HasSetting(SettingKey key) {
    return HasSetting(prefs::Global(), key);
}
void SaveSetting(SettingKey key, bool on) {
    SaveSetting(prefs::Global(), key, on);
}
bool ToggleSetting(SettingKey key) {
    return ToggleSetting(prefs::Global(), key);
}

}  // namespace apo::saving
