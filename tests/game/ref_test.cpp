/*
 * Checks that changing scene takes two steps, a load request passed to a replaceable loader and a
 * start call that makes the scene current, and that JSON strings go through the global preference
 * store. The loader here only notes names, so each test plays the scene start itself.
 */
#include "game/ref.h"

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"

namespace apo::game {
namespace {

struct RefFixture : ::testing::Test {
    std::vector<std::string> loads;
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::sceneLoader = [this](std::string_view name) { loads.emplace_back(name); };
        Ref::lastScene = SceneType::MainMenu;
        Ref::SceneStart({.currentScene = SceneType::MainMenu});
    }
    // The loader captures this fixture, while the static Ref outlives it; left set, it would hold
    // a dangling pointer.
    void TearDown() override { Ref::sceneLoader = nullptr; }
};

TEST_F(RefFixture, LoadSceneRecordsTheRunningSceneAndChangesCurrentOnlyAtStart) {
    Ref::LoadScene(SceneType::Build);
    EXPECT_EQ(Ref::lastScene, SceneType::MainMenu);
    EXPECT_EQ(Ref::currentScene, SceneType::MainMenu);
    Ref::SceneStart({.currentScene = SceneType::Build});
    Ref::LoadScene(SceneType::Game);
    Ref::SceneStart({.currentScene = SceneType::Game});
    // The first load left MainMenu here, so Build shows that the second one replaced it.
    EXPECT_EQ(Ref::lastScene, SceneType::Build);
    Ref::LoadScene(SceneType::Build);
    Ref::SceneStart({.currentScene = SceneType::Build});
    EXPECT_EQ(Ref::lastScene, SceneType::Game);
    EXPECT_EQ(loads, (std::vector<std::string>{"Build", "Game", "Build"}));
}

TEST_F(RefFixture, JsonStringsLiveUnderTheKeyName) {
    EXPECT_EQ(Ref::LoadJsonString(saving::SaveKey::ToLaunch), "");
    EXPECT_FALSE(Ref::FileExists(saving::SaveKey::ToLaunch));
    Ref::SaveJsonString("{\"a\":1}", saving::SaveKey::ToLaunch);
    // Reading the store directly pins the key's text, which a save and load round trip would not.
    EXPECT_EQ(prefs::Global().GetString("ToLaunch", ""), "{\"a\":1}");
    EXPECT_TRUE(Ref::FileExists(saving::SaveKey::ToLaunch));
    Ref::DeleteFile(saving::SaveKey::ToLaunch);
    // Deleting a key already gone must do no harm.
    Ref::DeleteFile(saving::SaveKey::ToLaunch);
    EXPECT_FALSE(Ref::FileExists(saving::SaveKey::ToLaunch));
}

}  // namespace
}  // namespace apo::game
