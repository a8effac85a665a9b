// The list of named flights in the store: many entries, removal, renaming, and a stored list
// that cannot be read being kept rather than written over.

#include "saving/game_quicksaves.h"

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"

namespace apo::saving {
namespace {

using GameSave = GameSaving::GameSave;

GameSave Named(std::string name, double time = 0) {
    GameSave s;
    s.saveName = std::move(name);
    s.globalTime = time;
    return s;
}

TEST(GameQuicksaves, TwoHundredAreAllKeptListedAndRemovable) {
    auto store = prefs::PreferenceStore::InMemory();
    EXPECT_EQ(GameQuicksaves::QuicksavesCount(*store), 0);
    EXPECT_TRUE(GameQuicksaves::LoadQuicksaves(*store).quicksaves.empty());
    for (int i = 0; i < 200; ++i)
        GameQuicksaves::AddQuicksave(*store, Named("flight " + std::to_string(i), i));
    EXPECT_EQ(GameQuicksaves::QuicksavesCount(*store), 200);
    auto names = GameQuicksaves::Names(*store);
    ASSERT_EQ(names.size(), 200u);
    EXPECT_EQ(names[0], "flight 0");
    EXPECT_EQ(names[199], "flight 199");
    // The last one, far past any first page, goes; then the first.
    GameQuicksaves::RemoveQuicksaveAt(*store, 199);
    GameQuicksaves::RemoveQuicksaveAt(*store, 0);
    for (int bad : {-1, 198, 100000}) GameQuicksaves::RemoveQuicksaveAt(*store, bad);
    auto list = GameQuicksaves::LoadQuicksaves(*store);
    ASSERT_EQ(list.quicksaves.size(), 198u);
    EXPECT_EQ(list.quicksaves.front().saveName, "flight 1");
    EXPECT_EQ(list.quicksaves.back().globalTime, 198);
    EXPECT_EQ(GameQuicksaves::QuicksavesCount(*store), 198);
    // Deleting the running flight keeps every named one.
    store->SetString("PersistantGameSave", Named("Persistant Game Save").ToJsonString());
    GameSave::DeletePersistant(*store);
    EXPECT_EQ(GameQuicksaves::QuicksavesCount(*store), 198);
}

TEST(GameQuicksaves, SameNamesAreKeptAndRenamingChangesOnlyTheName) {
    auto store = prefs::PreferenceStore::InMemory();
    GameQuicksaves::AddQuicksave(*store, Named("Orbit", 1));
    GameQuicksaves::AddQuicksave(*store, Named("Orbit", 2));
    EXPECT_TRUE(GameQuicksaves::RenameQuicksaveAt(*store, 1, "Moon"));
    EXPECT_FALSE(GameQuicksaves::RenameQuicksaveAt(*store, 2, "nothing there"));
    auto list = GameQuicksaves::LoadQuicksaves(*store).quicksaves;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].saveName, "Orbit");
    EXPECT_EQ(list[1].saveName, "Moon");
    EXPECT_EQ(list[1].globalTime, 2);
    EXPECT_NE(store->GetString("GameQuicksaves", "").find(R"({"quicksaves":[{"saveName":"Orbit",)"),
              std::string::npos);
}

TEST(GameQuicksaves, AnUnreadableListIsKeptAsideBeforeAnyChange) {
    struct Case {
        const char* what;
        std::string stored;
        std::size_t kept;  // readable entries that survive into the new list
    };
    const std::string good = Named("kept").ToJsonString();
    const Case cases[] = {
        {"not JSON", "{\"quicksaves\": [", 0},
        {"not a list", R"({"quicksaves": 5})", 0},
        {"two bad entries", R"({"quicksaves": [)" + good + R"(, 5, "text"]})", 1},
    };
    for (const Case& c : cases) {
        auto store = prefs::PreferenceStore::InMemory();
        store->SetString("GameQuicksaves", c.stored);
        GameQuicksaves::AddQuicksave(*store, Named("new"));
        EXPECT_EQ(store->GetString("GameQuicksaves.unreadable", ""), c.stored) << c.what;
        auto list = GameQuicksaves::LoadQuicksaves(*store).quicksaves;
        ASSERT_EQ(list.size(), c.kept + 1) << c.what;
        EXPECT_EQ(list.back().saveName, "new") << c.what;
        // A second change keeps nothing twice; the aside copy stays as it was.
        GameQuicksaves::RemoveQuicksaveAt(*store, 0);
        EXPECT_FALSE(store->HasKey("GameQuicksaves.unreadable.2")) << c.what;
        EXPECT_EQ(store->GetString("GameQuicksaves.unreadable", ""), c.stored) << c.what;
    }
}

}  // namespace
}  // namespace apo::saving
