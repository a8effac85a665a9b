// A saved flight holding what this build cannot rebuild (a part its content lacks, a vessel at a
// body it does not know, a joint naming no part, the save of a module the part no longer has):
// loaded, flown and saved again, every such record is written back as it was read, and with the
// right content the next load has all of it back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "flight/flight_fixture.h"
#include "flight/flight_world.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/json/json.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "saving/game_saving.h"
#include "saving/kept_records.h"

namespace apo::saving {
namespace {

using parts::FlightWorld;
using parts::Vessel;
using GameSave = GameSaving::GameSave;

constexpr const char* kFutureName = "TankFromAnUpdate";

class KeptRecords : public ::testing::Test {
  protected:
    std::unique_ptr<orbits::SolarSystem> system = parts::test::StockSystem();
    int phase = 0;
    float camDistance = 23;

    std::unique_ptr<FlightWorld> Empty() {
        return std::make_unique<FlightWorld>(*system, parts::test::StockParts());
    }
    GameSaving::Scene SceneOf(FlightWorld& world) {
        GameSaving::Scene s;
        s.world = &world;
        s.timewarpPhase = &phase;
        s.cameraDistanceGame = &camDistance;
        return s;
    }
    // The stock hopper on the pad, saved, as the parsed text.
    json::Json PadSave(std::size_t* partCount = nullptr) {
        auto world = parts::test::LaunchOrFail(*system, parts::test::StockParts(),
                                               parts::test::StockDesign("hopper.json"));
        Vessel* v = world->State().mainVessel;
        if (partCount) *partCount = v ? v->partsManager.parts.size() : 0;
        return json::Json::parse(
            GameSaving::GetGameSaveData(SceneOf(*world), "pad").ToJsonString());
    }
    std::string SaveText(FlightWorld& world) {
        return GameSaving::GetGameSaveData(SceneOf(world), "again").ToJsonString();
    }
    static std::multiset<std::string> Dumps(const json::Json& array) {
        std::multiset<std::string> out;
        for (const auto& e : array) out.insert(e.dump());
        return out;
    }
};

// Part names and their places relative to the first part, rounded to centimetres.
std::map<std::string, int> Layout(const Vessel& v) {
    std::map<std::string, int> out;
    const auto& parts = v.partsManager.parts;
    for (const parts::Part* p : parts) {
        const auto d = p->localPosition - parts.front()->localPosition;
        out[p->Name() + "@" + std::to_string(int(std::lround(d.x * 100))) + "," +
            std::to_string(int(std::lround(d.y * 100)))]++;
    }
    return out;
}

TEST_F(KeptRecords, WhatCannotBeBuiltIsWrittenBackAndComesBackWithTheContent) {
    std::size_t partCount = 0;
    json::Json original = PadSave(&partCount);
    ASSERT_EQ(original["vessels"].size(), 1u);
    ASSERT_GE(partCount, 4u);
    std::map<std::string, int> fullLayout;
    {
        auto world = Empty();
        ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), *GameSave::FromJson(original)));
        fullLayout = Layout(*world->State().mainVessel);
    }

    // The same flight as a newer game or a removed mod leaves it.
    json::Json damaged = original;
    json::Json& vessel = damaged["vessels"][0];
    const std::string tankName = vessel["parts"][1]["partName"];
    vessel["parts"][1]["partName"] = kFutureName;
    vessel["parts"][0]["moduleSaves"].insert(
        vessel["parts"][0]["moduleSaves"].begin(),
        json::Json{{"moduleName", "Gone"}, {"valuesList", {"7", "True"}}});
    vessel["joints"].push_back({{"fromPartId", 0},
                                {"toPartId", 99},
                                {"anchor", {{"x", 1.5}, {"y", 0}}},
                                {"fromSurfaceIndex", 0},
                                {"toSurfaceIndex", 2},
                                {"fuelFlow", true}});
    const std::string missingRecord = vessel["parts"][1].dump();
    json::Json elsewhere = original["vessels"][0];
    elsewhere["adress"] = "Vulcan";
    damaged["vessels"].push_back(elsewhere);

    // Loaded without them, flown, saved.
    std::string flown;
    {
        auto world = Empty();
        ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), *GameSave::FromJson(damaged)));
        const auto& kept = world->State().kept;
        EXPECT_EQ(world->GetFleet().Vessels().size(), 1u);
        EXPECT_LT(world->State().mainVessel->partsManager.parts.size(), partCount);
        EXPECT_EQ(kept.partCount + world->State().mainVessel->partsManager.parts.size(), partCount);
        EXPECT_EQ(kept.missingParts, std::set<std::string>{kFutureName});
        EXPECT_EQ(kept.missingBodies, std::set<std::string>{"Vulcan"});
        EXPECT_EQ(kept.vessels.size(), 1u);
        EXPECT_EQ(kept.jointCount, 1u);
        EXPECT_EQ(kept.moduleSaveCount, 1u);
        const std::string text = KeptRecordsText(kept);
        EXPECT_NE(text.find(kFutureName), std::string::npos) << text;
        EXPECT_NE(text.find("Vulcan"), std::string::npos) << text;
        for (int i = 0; i < 50; ++i) world->Step();
        flown = SaveText(*world);
    }
    json::Json again = json::Json::parse(flown);
    ASSERT_EQ(again["vessels"].size(), 2u);
    // The vessel at the unknown body, byte for byte.
    EXPECT_EQ(again["vessels"][1].dump(), elsewhere.dump());
    // Every part is there; the ones kept aside byte for byte.
    const json::Json& v0 = again["vessels"][0];
    EXPECT_EQ(v0["parts"].size(), partCount);
    const auto written = Dumps(v0["parts"]);
    EXPECT_EQ(written.count(missingRecord), 1u);
    // The joint that named no part still stands, now naming none by -1.
    bool badJoint = false;
    for (const auto& j : v0["joints"])
        badJoint = badJoint || (j["toPartId"] == -1 && j["toSurfaceIndex"] == 2);
    EXPECT_TRUE(badJoint);
    // The module save no module took, in front where it was.
    bool gone = false;
    for (const auto& p : v0["parts"])
        gone = gone || (p["moduleSaves"].size() > 0 && p["moduleSaves"][0]["moduleName"] == "Gone");
    EXPECT_TRUE(gone);

    // With the right content every part is back where it was.
    for (auto& p : again["vessels"][0]["parts"])
        if (p["partName"] == kFutureName) p["partName"] = tankName;
    auto world = Empty();
    ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), *GameSave::FromJson(again)));
    const Vessel* main = world->State().mainVessel;
    ASSERT_TRUE(main);
    EXPECT_EQ(main->partsManager.parts.size(), partCount);
    EXPECT_EQ(Layout(*main), fullLayout);
    EXPECT_EQ(world->State().kept.partCount, 0u);
}

TEST_F(KeptRecords, AVesselNoPartOfWhichExistsIsKeptAndStaysTheMainVessel) {
    json::Json save = PadSave();
    for (auto& p : save["vessels"][0]["parts"]) p["partName"] = kFutureName;
    const std::string record = save["vessels"][0].dump();
    std::string written;
    {
        auto world = Empty();
        EXPECT_FALSE(GameSaving::LoadGame(SceneOf(*world), *GameSave::FromJson(save)));
        EXPECT_TRUE(world->GetFleet().Vessels().empty());
        EXPECT_EQ(world->State().kept.vessels.size(), 1u);
        written = SaveText(*world);
    }
    json::Json again = json::Json::parse(written);
    ASSERT_EQ(again["vessels"].size(), 1u);
    EXPECT_EQ(again["vessels"][0].dump(), record);
    EXPECT_EQ(again["mainVesselId"], 0);
}

TEST_F(KeptRecords, ALaunchIntoTheSavedWorldKeepsWhatItCannotLoad) {
    json::Json save = PadSave();
    json::Json far = save["vessels"][0];
    far["adress"] = "Vulcan";
    far["state"] = 2;  // parked
    save["vessels"].push_back(far);
    auto world = Empty();
    const orbits::CelestialBodyData* earth = system->Find("Earth");
    const double r = earth->radius;
    GameSaving::LoadForLaunch(SceneOf(*world), *GameSave::FromJson(save),
                              {-450, std::sqrt(r * r - 450 * 450), 0});
    ASSERT_EQ(world->State().kept.vessels.size(), 1u);
    json::Json again = json::Json::parse(SaveText(*world));
    ASSERT_EQ(again["vessels"].size(), 1u);
    // Parked elsewhere becomes parked and unloaded, as for any vessel away from the pad.
    far["state"] = 4;
    EXPECT_EQ(again["vessels"][0].dump(), far.dump());
}

TEST_F(KeptRecords, TheAutosaveKeepsTheTextBeforeTheFirstIncompleteWriteOnce) {
    json::Json save = PadSave();
    save["vessels"][0]["parts"][1]["partName"] = kFutureName;
    const std::string before = save.dump();
    auto store = prefs::PreferenceStore::InMemory();
    store->SetString("PersistantGameSave", before);
    auto world = Empty();
    ASSERT_TRUE(GameSaving::LoadGame(SceneOf(*world), *GameSave::LoadPersistant(*store)));
    GameSave::UpdatePersistantSave(SceneOf(*world), *store);
    GameSave::UpdatePersistantSave(SceneOf(*world), *store);
    EXPECT_EQ(store->GetString(GameSaving::kIncompleteBackupKey), before);
    EXPECT_NE(store->GetString("PersistantGameSave"), before);
}

}  // namespace
}  // namespace apo::saving
