#include "game/settings.h"

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"

namespace apo::saving {
namespace {

TEST(Settings, OnOnlyWhenStoredAsOne) {
    auto store = prefs::PreferenceStore::InMemory();
    EXPECT_FALSE(LoadSetting(*store, SettingKey::noGravity));
    store->SetInt("noGravity", 2);
    EXPECT_FALSE(LoadSetting(*store, SettingKey::noGravity));
    store->SetString("noGravity", "1");
    EXPECT_FALSE(LoadSetting(*store, SettingKey::noGravity));
    store->SetInt("noGravity", 1);
    EXPECT_TRUE(LoadSetting(*store, SettingKey::noGravity));
}

TEST(Settings, ToggleFlipsAndStoresUnderTheSettingName) {
    auto store = prefs::PreferenceStore::InMemory();
    EXPECT_TRUE(ToggleSetting(*store, SettingKey::orbitInfo));
    EXPECT_EQ(store->GetInt("orbitInfo", -1), 1);
    EXPECT_TRUE(HasSetting(*store, SettingKey::orbitInfo));
    // Off is an absent key: toggling twice leaves the store as it was.
    EXPECT_FALSE(ToggleSetting(*store, SettingKey::orbitInfo));
    EXPECT_FALSE(store->HasKey("orbitInfo"));
    EXPECT_FALSE(HasSetting(*store, SettingKey::orbitInfo));
    EXPECT_FALSE(store->HasKey("noDrag"));
    // A stray value other than 1 reads off, and turning the setting off removes it.
    store->SetInt("noDrag", 7);
    EXPECT_TRUE(HasSetting(*store, SettingKey::noDrag));
    SaveSetting(*store, SettingKey::noDrag, false);
    EXPECT_FALSE(store->HasKey("noDrag"));
}

}  // namespace
}  // namespace apo::saving
