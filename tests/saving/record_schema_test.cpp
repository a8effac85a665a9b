// The records the game writes checked against JSON Schemas written from the record tables
// (schema/): every member present, of its type, nothing else, and in the order the schema's
// "properties" list them. The checker knows the few keywords the schemas use.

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

namespace apo::saving {
namespace {

json::Json ReadJson(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    auto value = json::Parse(text.str());
    EXPECT_TRUE(value) << path;
    return value ? *value : json::Json{};
}

class Checker {
  public:
    explicit Checker(json::Json root) : root_(std::move(root)) {}

    // The faults found, each with its path in the record.
    std::vector<std::string> Check(const json::Json& value) {
        faults_.clear();
        Walk(value, root_, "$");
        return faults_;
    }

  private:
    const json::Json& Resolve(const json::Json& schema) const {
        if (!schema.contains("$ref")) return schema;
        const std::string ref = schema["$ref"].get<std::string>();  // "#/$defs/name"
        return root_["$defs"][ref.substr(ref.rfind('/') + 1)];
    }

    static bool HasType(const json::Json& v, const std::string& type) {
        if (type == "object") return v.is_object();
        if (type == "array") return v.is_array();
        if (type == "string") return v.is_string();
        if (type == "integer") return v.is_number_integer();
        if (type == "number") return v.is_number();
        if (type == "boolean") return v.is_boolean();
        return false;
    }

    void Walk(const json::Json& v, const json::Json& s, const std::string& path) {
        const json::Json& schema = Resolve(s);
        const std::string type = schema["type"].get<std::string>();
        if (!HasType(v, type)) return faults_.push_back(path + " is not " + type);
        if (type == "array" && schema.contains("items"))
            for (std::size_t i = 0; i < v.size(); ++i)
                Walk(v[i], schema["items"], path + "[" + std::to_string(i) + "]");
        if (type != "object") return;
        const json::Json& props = schema["properties"];
        for (const auto& name : schema["required"])
            if (!v.contains(name.get<std::string>()))
                faults_.push_back(path + "." + name.get<std::string>() + " is missing");
        std::vector<std::string> order;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!props.contains(it.key())) {
                faults_.push_back(path + "." + it.key() + " is not a member of the record");
                continue;
            }
            order.push_back(it.key());
            Walk(it.value(), props[it.key()], path + "." + it.key());
        }
        std::vector<std::string> expected;
        for (auto it = props.begin(); it != props.end(); ++it)
            if (v.contains(it.key())) expected.push_back(it.key());
        if (order != expected) faults_.push_back(path + ": members out of order");
    }

    json::Json root_;
    std::vector<std::string> faults_;
};

std::string Joined(const std::vector<std::string>& faults) {
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    return all;
}

TEST(RecordSchema, WrittenFlightsAndDesignsMatchTheirSchemas) {
    Checker flights(ReadJson(std::string(SCHEMA_DIR) + "/game_save.schema.json"));
    Checker designs(ReadJson(std::string(SCHEMA_DIR) + "/build_save.schema.json"));
    auto store = prefs::PreferenceStore::InMemory();
    store->SetString("GameQuicksaves",
                     ReadJson(std::string(GOLDEN_DIR) + "/format1_GameQuicksaves.json").dump());
    store->SetString("BuildQuicksaves",
                     ReadJson(std::string(GOLDEN_DIR) + "/format1_BuildQuicksaves.json").dump());
    auto saves = GameQuicksaves::LoadQuicksaves(*store).quicksaves;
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

TEST(RecordSchema, TheCheckerSeesMissingMistypedExtraAndReorderedMembers) {
    Checker designs(ReadJson(std::string(SCHEMA_DIR) + "/build_save.schema.json"));
    const json::Json good = *json::Parse(design::BuildSave().ToJsonText());
    EXPECT_TRUE(designs.Check(good).empty());
    struct Case {
        const char* what;
        std::string text;
    };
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
    for (const Case& c : cases) EXPECT_FALSE(designs.Check(*json::Parse(c.text)).empty()) << c.what;
}

}  // namespace
}  // namespace apo::saving
