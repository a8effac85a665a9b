/*
 * Checks the part catalogue from both sides: the stock content must be complete and plausible, and
 * faulty definitions must be refused with a message that names the fault. The first tests walk the
 * shared stock catalogue and compare its figures, descriptions and names with the message tables.
 * Another builds a PartData by hand to follow how drag surfaces are derived from attachment
 * surfaces. The last ones feed JSON to the definition reader and the catalogue loader, changing a
 * good definition or supplying a small faulty one.
 */
#include "design/part_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "design/part_summary.h"
#include "design/part_texts.h"
#include "test_catalogue.h"

namespace apo::design {
namespace {

const PartCatalogue& Content() {
    return test::StockContent();
}

TEST(Catalogue, ContentLoadsWithEveryKindOfPart) {
    std::set<std::string> kinds;
    for (const auto& p : Content().parts()) kinds.insert(p->kind);
    // The list names the kinds that must occur at least once; further kinds in the content do not
    // fail the test.
    for (const char* kind :
         {"pod", "probe", "tank", "engine", "booster", "separator", "side-separator", "fairing",
          "parachute", "docking-port", "leg", "wheel", "rcs", "reaction-wheel", "battery",
          "generator", "nose-cone", "structural"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    int tanks = 0, engines = 0;
    for (const auto& p : Content().parts()) {
        // The comparison adds 1 for a match and 0 otherwise.
        tanks += p->kind == "tank";
        engines += p->kind == "engine";
        EXPECT_TRUE(p->partTemplate) << p->name;
        EXPECT_FALSE(p->partTemplate->visual.children.empty()) << p->name << " has no picture";
    }
    EXPECT_GE(tanks, 3);
    EXPECT_GE(engines, 2);
}

// consumption = thrust / (Isp * g0) with Isp of 240 to 350 s.
TEST(Catalogue, EnginesBurnAtBelievableEfficiency) {
    for (const auto& p : Content().parts()) {
        const PartFigures f = FiguresOf(*p);
        // Parts without thrust are left out, as the quotient below says nothing about them and
        // would be 0 / 0 with no consumption.
        if (f.thrust == 0) continue;
        // For example, 125 kN at 285 s means a consumption of about 125 / (285 * 9.80665) =
        // 0.0447.
        const double isp = f.thrust / (f.consumption * 9.80665);
        EXPECT_GE(isp, 240) << p->name;
        EXPECT_LE(isp, 350) << p->name;
    }
}

TEST(Catalogue, PartsWithoutSnapPointsHaveAnEmptyList) {
    // A part without snap points must still load, with an empty list in place of an error.
    const PartData* chute = Content().Find("Parachute");
    ASSERT_TRUE(chute);
    EXPECT_TRUE(chute->snapPoints.empty());
}

TEST(Catalogue, DescriptionLinesComeFromTheModules) {
    const PartData* tank = Content().Find("TankMedium");
    ASSERT_TRUE(tank);
    // Without a table argument the description is Chinese. Its lines are joined with slashes, the
    // module figures before the part's own description.
    EXPECT_EQ(tank->GetDescriptionRaw(), "质量: 2.35t/燃料: 2t/液体燃料箱");
    const PartData* engine = Content().Find("EngineLifter");
    ASSERT_TRUE(engine);
    // Looks for a fragment, so other lines of the engine's description may change without breaking
    // this test.
    EXPECT_NE(engine->GetDescriptionRaw().find(" 推力: 125kN/Isp (效率): 285s"), std::string::npos)
        << engine->GetDescriptionRaw();
}

TEST(Catalogue, DescriptionsSpeakTheTablesLanguage) {
    const auto& en = texts::MessageTable::Of(texts::Language::English);
    const PartData* tank = Content().Find("TankMedium");
    ASSERT_TRUE(tank);
    // The same figures as in the Chinese text, but the English table puts a space between number
    // and unit.
    EXPECT_EQ(tank->GetDescriptionRaw(en), "Mass: 2.35 t/Fuel: 2 t/Liquid fuel tank");
    const PartData* engine = Content().Find("EngineLifter");
    ASSERT_TRUE(engine);
    EXPECT_NE(engine->GetDescriptionRaw(en).find("Thrust: 125 kN/Isp (efficiency): 285 s"),
              std::string::npos)
        << engine->GetDescriptionRaw(en);
}

// Every stock part is named in both tables under its asset name, so a design keeps its parts
// whatever the language; the Chinese words are the catalogue's own.
TEST(Catalogue, EveryPartHasItsNameAndDescriptionInBothTables) {
    const auto& zh = texts::MessageTable::Of(texts::Language::Chinese);
    const auto& en = texts::MessageTable::Of(texts::Language::English);
    for (const auto& p : Content().parts()) {
        EXPECT_EQ(PartDisplayName(*p, zh), p->displayName) << p->name;
        // This holds for parts without a description too: the result must then be empty, not a key
        // or a placeholder.
        EXPECT_EQ(PartDescription(*p, zh), p->description) << p->name;
        EXPECT_TRUE(en.Has(PartNameKey(p->name))) << p->name;
        // The info key must exist exactly when the catalogue has a description, so a missing
        // translation and a leftover entry both fail.
        EXPECT_EQ(en.Has(PartInfoKey(p->name)), !p->description.empty()) << p->name;
        EXPECT_EQ(zh.Has(PartNameKey(p->name)), en.Has(PartNameKey(p->name))) << p->name;
    }
    // A part the tables do not know shows the catalogue's words.
    PartData added;
    added.name = "AddedByAMod";
    added.displayName = "Mod tank";
    added.description = "From a mod";
    EXPECT_EQ(PartDisplayName(added, en), "Mod tank");
    EXPECT_EQ(PartDescription(added, en), "From a mod");
}

TEST(PartData, DerivedDragSurfacesFaceAwayFromThePivotAndAreStable) {
    PartData p;
    p.centerOfRotation = {0, 0.5f};
    // Both surfaces are horizontal and 2 long. The first lies at y = 1, above the pivot at 0.5,
    // and the second at y = 0, below it, so they must face opposite ways.
    p.attachmentSurfaces = {PartData::AttachmentSurface({2, 0}, {-1, 1}),
                            PartData::AttachmentSurface({2, 0}, {-1, 0})};
    // Surface id -1 marks a drag surface that belongs to no attachment surface; its angle is set
    // by hand and must survive the transfer.
    PartData::DragSurface free(-1, false, 0, 3);
    free.angleDeg = 180;
    p.dragSurfaces = {free};
    p.OnValidate();
    p.TransferSurfaces();
    // Two derived surfaces come first and the free one moves to the end, which is why index 2 is
    // checked for id -1 below.
    ASSERT_EQ(p.dragSurfaces.size(), 3u);
    // The angle runs along the surface with the pivot on its right: +x on the top surface,
    // -x on the bottom one (a quarter turn further is the outward normal).
    EXPECT_NEAR(p.dragSurfaces[0].angleRad, 0, 1e-6);
    EXPECT_NEAR(p.dragSurfaces[1].angleRad, M_PI, 1e-6);
    // The free surface's 180 degrees, converted to radians.
    EXPECT_NEAR(p.dragSurfaces[2].angleRad, M_PI, 1e-6);
    EXPECT_EQ(p.dragSurfaces[2].surfaceId, -1);
    const auto once = p.dragSurfaces;
    // A second transfer must replace the derived surfaces. If it appended them again, the list
    // would grow from 3 to 5.
    p.TransferSurfaces();
    ASSERT_EQ(p.dragSurfaces.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(p.dragSurfaces[i].surfaceId, once[i].surfaceId);
        EXPECT_EQ(p.dragSurfaces[i].angleRad, once[i].angleRad);
    }
    // The length stays positive when the size points downwards.
    EXPECT_EQ(PartData::AttachmentSurface({0, -2}, {0, 0}).surfaceLenght(), 2);
    EXPECT_TRUE(free.ShowAngleDeg());
}

// One good definition; each case breaks one thing and must be refused naming it.
TEST(Catalogue, BadDefinitionsAreRefusedWithTheFault) {
    const json::Json good = json::Json::parse(R"({"name": "T", "kind": "tank",
      "areas": [{"start": [-1, 0], "size": [2, 2]}],
      "attachmentSurfaces": [{"start": [-1, 2], "size": [2, 0], "fuelFlow": true}],
      "attachmentSprites": [{"surfaceId": 0, "inverse": true, "path": [0]}],
      "template": {"mass": 2.2, "visual": {"children": [{"name": "cap"}]},
        "modules": [{"type": "ValuesModule", "values": [{"name": "fuel", "floatValue": 2}]},
                    {"type": "ResourceModule", "resourceType": "Fuel", "resourceAmount": {"slot": 0},
                     "resourceSpace": 2}]}})");
    {
        // The unchanged definition has to pass first; otherwise the cases below could be refused
        // for a fault they all share.
        std::string error;
        ASSERT_TRUE(ReadPartDefinition(good, &error)) << error;
    }
    struct Case {
        const char* what;
        json::Json::json_pointer at;
        json::Json value;
        const char* reason;
    };
    using P = json::Json::json_pointer;
    // The bad values are chosen against the good definition. It has one attachment surface, one
    // visual child and one value slot, so surface 4, path 3 and slot 5 point at nothing. Slot 0
    // holds 2, so lowering resourceSpace to 1 makes the resource overfull.
    const std::vector<Case> cases = {
        {"no name", P("/name"), "", "name"},
        {"bad kind", P("/kind"), "rocket", "kind"},
        {"diagonal surface", P("/attachmentSurfaces/0/size"), {1, 1}, "horizontal or vertical"},
        {"empty area", P("/areas/0/size"), {0, 2}, "areas[0].size"},
        {"sprite path", P("/attachmentSprites/0/path"), {3}, "path"},
        {"sprite surface", P("/attachmentSprites/0/surfaceId"), 4, "surfaceId"},
        {"no mass", P("/template/mass"), 0, "mass"},
        {"NaN-like mass", P("/template/mass"), "heavy", "mass"},
        {"module type", P("/template/modules/1/type"), "WarpDrive", "not a module type"},
        {"slot range", P("/template/modules/1/resourceAmount"), {{"slot", 5}}, "slot"},
        {"overfull", P("/template/modules/1/resourceSpace"), 1, "resourceAmount"},
        {"resource", P("/template/modules/1/resourceType"), "Oil", "resourceType"},
        {"colour", P("/template/visual/children/0/shapes"),
         json::Json::parse(R"([{"type": "rect", "start": [0, 0], "size": [1, 1], "fill": "red"}])"),
         "colour"},
        {"shape", P("/template/visual/children/0/shapes"),
         json::Json::parse(R"([{"type": "star"}])"), "star"},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy, so each case carries a single fault.
        json::Json bad = good;
        // Indexing a non-const value with a JSON pointer creates a missing member. The colour and
        // shape cases rely on this, since the good definition has no shapes.
        bad[c.at] = c.value;
        std::string error;
        EXPECT_FALSE(ReadPartDefinition(bad, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Catalogue, EnginesNeedACoverAndHalvesMustExist) {
    // The visual does have a child named cover, but the empty interstagePath does not point to it,
    // and that is what must be refused.
    const json::Json engine = json::Json::parse(R"({"parts": [{"name": "E", "kind": "engine",
      "template": {"mass": 1, "visual": {"children": [{"name": "cover"}]},
        "modules": [{"type": "ValuesModule", "values": [{"name": "t"}, {"name": "c", "floatValue": 0.04}]},
                    {"type": "FlowModule", "resourceType": "Fuel", "flowType": "Negative",
                     "flowPerSecond": 0, "maxFlow": {"slot": 1}},
                    {"type": "EngineModule", "thrust": 100, "resourceSources": [1],
                     "consumption": {"slot": 1}, "throttle": {"slot": 0}, "interstagePath": []}]}}]})");
    std::string error;
    EXPECT_FALSE(PartCatalogue::FromJson(engine, "engines.json", &error));
    // The message must lead to the file and the part as well as to the member at fault.
    EXPECT_NE(error.find("engines.json: part 'E'"), std::string::npos) << error;
    EXPECT_NE(error.find("interstagePath"), std::string::npos) << error;

    const json::Json sep = json::Json::parse(R"({"parts": [{"name": "S", "kind": "side-separator",
      "template": {"mass": 1, "modules": [{"type": "SeparatorModule", "separationForce": [0, 0],
        "leftHalfTemplate": "Missing"}]}}]})");
    // The half names a part that this catalogue does not contain, so the reference cannot be
    // resolved.
    EXPECT_FALSE(PartCatalogue::FromJson(sep, "s.json", &error));
    EXPECT_NE(error.find("leftHalfTemplate"), std::string::npos) << error;

    // Two parts share the name A. Find looks parts up by name, so names have to be unique.
    const json::Json twice = json::Json::parse(R"({"parts": [{"name": "A", "kind": "structural"},
                                                             {"name": "A", "kind": "structural"}]})");
    EXPECT_FALSE(PartCatalogue::FromJson(twice, "t.json", &error));
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

TEST(Catalogue, AMissingFolderIsRefused) {
    std::string error;
    EXPECT_FALSE(PartCatalogue::LoadFolder("/nonexistent/parts", &error));
    // The message repeats the path, which tells the reader which folder was tried.
    EXPECT_NE(error.find("/nonexistent/parts"), std::string::npos);
}

}  // namespace
}  // namespace apo::design
