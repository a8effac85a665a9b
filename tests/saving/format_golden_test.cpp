// Records as the game wrote them before saves carried a format version (the files in golden/,
// taken from the store of a real run: a flight on the pad and one under throttle, the running
// flight, the design handed to the launch and two named designs). Every later game must read
// them; writing one back gives the same text with only the version member added.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "design/build_save.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "saving/game_quicksaves.h"
#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using GameSave = GameSaving::GameSave;

std::string Golden(const std::string& name) {
    std::ifstream file(std::string(GOLDEN_DIR) + "/format1_" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// The text as written today: the record's own members, then the version.
std::string WithVersion(json::Json record) {
    record["formatVersion"] = 1;
    return json::Dump(record);
}

TEST(SaveFormatGolden, FlightsOfFormatOneReadAndWriteBackUnchanged) {
    const std::string persistant = Golden("PersistantGameSave");
    auto store = prefs::PreferenceStore::InMemory();
    store->SetString("PersistantGameSave", persistant);
    auto running = GameSave::LoadPersistant(*store);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->saveName, "Persistant Game Save");
    EXPECT_EQ(running->mainVesselId, 0);
    ASSERT_EQ(running->vessels.size(), 1u);
    EXPECT_EQ(running->vessels[0].parts.size(), 4u);
    EXPECT_EQ(running->ToJsonString(), WithVersion(*json::Parse(persistant)));

    const std::string list = Golden("GameQuicksaves");
    store->SetString("GameQuicksaves", list);
    auto saves = GameQuicksaves::LoadQuicksaves(*store);
    EXPECT_EQ(saves.skipped, 0);
    ASSERT_EQ(saves.quicksaves.size(), 2u);
    EXPECT_EQ(saves.quicksaves[0].saveName, "Landed");
    EXPECT_EQ(saves.quicksaves[1].saveName, "Flying");
    EXPECT_TRUE(saves.quicksaves[1].vessels[0].throttle.throttleOn);
    const json::Json stored = *json::Parse(list);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(saves.quicksaves[i].ToJsonString(), WithVersion(stored["quicksaves"][i])) << i;
    // A change to a list of format 1 keeps nothing aside: every entry was read.
    GameQuicksaves::AddQuicksave(*store, saves.quicksaves[0]);
    EXPECT_FALSE(store->HasKey("GameQuicksaves.unreadable"));
    EXPECT_EQ(GameQuicksaves::QuicksavesCount(*store), 3);
}

TEST(SaveFormatGolden, DesignsOfFormatOneReadAndWriteBackUnchanged) {
    auto store = prefs::PreferenceStore::InMemory();
    const std::string toLaunch = Golden("ToLaunch");
    store->SetString("ToLaunch", toLaunch);
    std::string error;
    auto design = design::LoadToLaunch(*store, &error);
    ASSERT_TRUE(design) << error;
    EXPECT_EQ(design->saveName, "To Launch");
    EXPECT_EQ(design->parts.size(), 4u);
    EXPECT_EQ(design->ToJsonText(), WithVersion(*json::Parse(toLaunch)));

    const std::string list = Golden("BuildQuicksaves");
    store->SetString("BuildQuicksaves", list);
    auto saves = design::BuildQuicksaves::LoadBuildQuicksaves(*store);
    EXPECT_EQ(saves.skipped, 0);
    ASSERT_EQ(saves.buildSaves.size(), 2u);
    EXPECT_EQ(saves.buildSaves[0].saveName, "Moon base");
    EXPECT_EQ(saves.buildSaves[1].saveName, "Lander");
    const json::Json stored = *json::Parse(list);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(saves.buildSaves[i].ToJsonText(), WithVersion(stored["buildSaves"][i])) << i;
}

TEST(SaveFormatGolden, ANewerFormatIsRefusedAndTheTextKept) {
    json::Json newer = *json::Parse(Golden("PersistantGameSave"));
    newer["formatVersion"] = GameSaving::kFormatVersion + 1;
    const std::string text = json::Dump(newer);
    auto store = prefs::PreferenceStore::InMemory();
    store->SetString("PersistantGameSave", text);
    std::string error;
    EXPECT_FALSE(GameSave::Parse(text, &error));
    EXPECT_NE(error.find("newer version of the game"), std::string::npos) << error;
    EXPECT_FALSE(GameSave::LoadPersistant(*store));
    EXPECT_EQ(store->GetString("PersistantGameSave.unreadable", ""), text);

    // In a list: the newer entry is not listed, and the list as stored is kept before a change.
    json::Json list = *json::Parse(Golden("GameQuicksaves"));
    list["quicksaves"][1]["formatVersion"] = 7;
    store->SetString("GameQuicksaves", json::Dump(list));
    EXPECT_EQ(GameQuicksaves::Names(*store), std::vector<std::string>{"Landed"});
    GameQuicksaves::RemoveQuicksaveAt(*store, 0);
    EXPECT_EQ(store->GetString("GameQuicksaves.unreadable", ""), json::Dump(list));

    json::Json designs = *json::Parse(Golden("BuildQuicksaves"));
    designs["buildSaves"][0]["formatVersion"] = 2;
    store->SetString("BuildQuicksaves", json::Dump(designs));
    EXPECT_EQ(design::BuildQuicksaves::QuicksavesCount(*store), 1);
    design::BuildQuicksaves::RemoveQuicksaveAt(*store, 0);
    EXPECT_EQ(store->GetString("BuildQuicksaves.unreadable", ""), json::Dump(designs));
}

}  // namespace
}  // namespace apo::saving
