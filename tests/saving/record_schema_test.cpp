// The records the game writes checked against JSON Schemas written from the record tables
// (schema/), and the checker itself against records with faults.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/build_save.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "saving/game_quicksaves.h"
#include "saving/game_saving.h"
#include "saving/schema_checker.h"

namespace apo::saving {
namespace {

using test::Joined;
using test::ReadJson;
using Checker = test::SchemaChecker;

// The golden quicksave lists go into an in-memory store under the keys the loaders read, so each
// record passes through the reader and the writer before it is checked. What meets the schema is
// the text the game writes now, not the golden file itself.
TEST(RecordSchema, WrittenFlightsAndDesignsMatchTheirSchemas) {
    Checker flights(ReadJson(std::string(SCHEMA_DIR) + "/game_save.schema.json"));
    Checker designs(ReadJson(std::string(SCHEMA_DIR) + "/build_save.schema.json"));
    auto store = prefs::PreferenceStore::InMemory();
    store->SetString("GameQuicksaves",
                     ReadJson(std::string(GOLDEN_DIR) + "/format1_GameQuicksaves.json").dump());
    store->SetString("BuildQuicksaves",
                     ReadJson(std::string(GOLDEN_DIR) + "/format1_BuildQuicksaves.json").dump());
    auto saves = GameQuicksaves::LoadQuicksaves(*store).quicksaves;
    // Pins the count before the loop, as an empty list would pass without checking any golden
    // record.
    ASSERT_EQ(saves.size(), 2u);
    saves.emplace_back();  // a flight with nothing in it
    for (const auto& save : saves) {
        const auto faults = flights.Check(*json::Parse(save.ToJsonString()));
        EXPECT_TRUE(faults.empty()) << save.saveName << "\n" << Joined(faults);
    }
    auto list = design::BuildQuicksaves::LoadBuildQuicksaves(*store).buildSaves;
    ASSERT_EQ(list.size(), 2u);
    list.emplace_back();  // a design with no parts
    for (const auto& design : list) {
        const auto faults = designs.Check(*json::Parse(design.ToJsonText()));
        EXPECT_TRUE(faults.empty()) << design.saveName << "\n" << Joined(faults);
    }
}

// Backs up the test above, since a checker that found nothing would let every record through. The
// default design must pass first, which shows that the checker does not simply fault whatever it
// is given.
TEST(RecordSchema, TheCheckerSeesMissingMistypedExtraAndReorderedMembers) {
    Checker designs(ReadJson(std::string(SCHEMA_DIR) + "/build_save.schema.json"));
    const json::Json good = *json::Parse(design::BuildSave().ToJsonText());
    EXPECT_TRUE(designs.Check(good).empty());
    struct Case {
        const char* what;
        std::string text;
    };
    // The mistyped rotation is 0.5 because that is a number but not an integer, so a checker that
    // mixed up the two types would be caught. The deep case puts the same value at
    // $.parts[0].orientation.z, which is reached only by walking through the array's items and the
    // nested object.
    const Case cases[] = {
        {"missing", R"({"saveName":"","cameraPosition":{"x":0,"y":0,"z":0},"parts":[],)"
                    R"("formatVersion":1})"},
        {"mistyped", R"({"saveName":"","cameraPosition":{"x":0,"y":0,"z":0},"parts":[],)"
                     R"("rotation":0.5,"formatVersion":1})"},
        {"extra", R"({"saveName":"","cameraPosition":{"x":0,"y":0,"z":0},"parts":[],)"
                  R"("rotation":0,"formatVersion":1,"more":1})"},
        {"reordered", R"({"cameraPosition":{"x":0,"y":0,"z":0},"saveName":"","parts":[],)"
                      R"("rotation":0,"formatVersion":1})"},
        {"deep", R"({"saveName":"","cameraPosition":{"x":0,"y":0,"z":0},"parts":[{"partName":"A",)"
                 R"("position":{"x":0,"y":0},"orientation":{"x":1,"y":1,"z":0.5}}],)"
                 R"("rotation":0,"formatVersion":1})"},
    };
    // One fault or more is enough for each text; which fault it is, and its wording, are left
    // open.
    for (const Case& c : cases) EXPECT_FALSE(designs.Check(*json::Parse(c.text)).empty()) << c.what;
}

}  // namespace
}  // namespace apo::saving
