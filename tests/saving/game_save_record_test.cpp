// The saved-game record on its own: the exact text it writes, what a reader keeps, and what it
// refuses.

#include <gtest/gtest.h>

#include <string>

#include "saving/game_saving.h"

namespace apo::saving {
namespace {

using GameSave = GameSaving::GameSave;
using VesselSave = GameSaving::VesselSave;
using State = parts::VesselFlight::State;

// Written out by hand from the format's field table: member names, order and types.
constexpr const char* kGolden =
    R"({"saveName":"Persistant Game Save","globalTime":1234.5,"timeWarpPhase":2,)"
    R"("startedTimewapTime":1200.25,"camDistance":23.5,"mapView":false,)"
    R"("mapPosition":{"x":0.5,"y":31.5,"z":-1.5},"mapFollowingAdress":"Earth",)"
    R"("mainVesselId":0,"selectedVesselId":-1,"vessels":[{"adress":"Earth",)"
    R"("globalPosition":{"x":-450.0,"y":315030.5,"z":0.0},)"
    R"("globalVelocity":{"x":0.1,"y":-2.0,"z":0.0},"rotation":90.0,"angularVelocity":-0.5,)"
    R"("state":1,"throttle":{"throttleOn":true,"throttle":1.0,"throttleRaw":1.0},)"
    R"("parts":[{"partName":"Capsule","orientation":{"x":1,"y":-1,"z":90},)"
    R"("moduleSaves":[{"moduleName":"ResourceModule","valuesList":["12.5","True"]}]}],)"
    R"("joints":[{"fromPartId":0,"toPartId":1,"anchor":{"x":0.0,"y":1.5},)"
    R"("fromSurfaceIndex":1,"toSurfaceIndex":0,"fuelFlow":true}],)"
    R"("vesselArchivments":["Reached space"],"RCS":true}],)"
    R"("positionOffset":{"x":0.0,"y":315000.0,"z":0.0},)"
    R"("velocityOffset":{"x":0.0,"y":0.0,"z":0.0},"formatVersion":1})";

// Builds in memory the record that kGolden spells out, so the writer can be compared with it
// character for character. Members left unset are checked as well: mapView stays false,
// selectedVesselId stays -1 and velocityOffset stays zero, and each must still appear in the text.
// A change to a field here needs the same change in kGolden.
GameSave GoldenSave() {
    GameSave s;
    s.saveName = "Persistant Game Save";
    s.globalTime = 1234.5;
    s.timeWarpPhase = 2;
    s.startedTimewapTime = 1200.25;
    s.camDistance = 23.5f;
    s.mapPosition = {0.5, 31.5, -1.5};
    s.mapFollowingAdress = "Earth";
    s.mainVesselId = 0;
    VesselSave v;
    v.adress = "Earth";
    v.globalPosition = {-450, 315030.5, 0};
    v.globalVelocity = {0.1, -2, 0};
    v.rotation = 90;
    v.angularVelocity = -0.5f;
    v.state = State::OnRails;
    v.throttle = parts::Vessel::Throttle(true, 1);
    parts::Part::Save part;
    part.partName = "Capsule";
    part.orientation = design::Orientation(1, -1, 90);
    parts::Module::Save module;
    module.moduleName = "ResourceModule";
    module.valuesList = {"12.5", "True"};
    part.moduleSaves.push_back(module);
    v.parts.push_back(part);
    // The arguments follow the order of the written members. The vessel has a single part, so part
    // index 1 names none; the record still carries it through reading and writing unchanged, since
    // parsing does not check joint ends against the parts list.
    v.joints.emplace_back(0, 1, engine::Vec2{0, 1.5f}, 1, 0, true);
    v.vesselArchivments = {"Reached space"};
    v.RCS = true;
    s.vessels.push_back(v);
    s.positionOffset = {0, 315000, 0};
    return s;
}

// Writing and reading are both held to one fixed text, so a mistake the two sides share, such as a
// renamed member, cannot cancel out as it would in a plain round trip.
TEST(GameSaveRecord, WritesTheGoldenTextAndReadsItBackUnchanged) {
    EXPECT_EQ(GoldenSave().ToJsonString(), kGolden);
    auto read = GameSave::Parse(kGolden);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ToJsonString(), kGolden);
    EXPECT_EQ(read->vessels.at(0).state, State::OnRails);
    EXPECT_EQ(read->vessels.at(0).parts.at(0).orientation.y, -1);
    EXPECT_TRUE(read->vessels.at(0).joints.at(0).fuelFlow);
}

// 0.1f widened to double is 0.10000000149011612, and a writer that printed the double would put
// all those digits in the save. The comma in the searched text closes the number, so "0.1"
// followed by more digits does not match.
TEST(GameSaveRecord, FloatsAreWrittenInTheirShortestForm) {
    GameSave s;
    s.camDistance = 0.1f;
    VesselSave v;
    v.rotation = 33.3f;
    s.vessels.push_back(v);
    const std::string text = s.ToJsonString();
    EXPECT_NE(text.find(R"("camDistance":0.1,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("rotation":33.3,)"), std::string::npos) << text;
}

TEST(GameSaveRecord, ReaderTakesMembersByNameAndKeepsDefaults) {
    // Shuffled, with unknown and mistyped members and the camera distance absent.
    auto s = GameSave::Parse(
        R"({"vessels":[{"state":2,"adress":"Moon","extra":[1,2],"RCS":"yes"}],)"
        R"("future":{"a":1},"globalTime":"soon","mainVesselId":0,"saveName":"mine"})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->saveName, "mine");
    // A member of the wrong type counts as absent and does not fail the record: "soon" leaves the
    // time at 0, just as "yes" leaves RCS false below.
    EXPECT_EQ(s->globalTime, 0);
    EXPECT_EQ(s->camDistance, 23);
    EXPECT_EQ(s->mainVesselId, 0);
    ASSERT_EQ(s->vessels.size(), 1u);
    EXPECT_EQ(s->vessels[0].adress, "Moon");
    EXPECT_EQ(s->vessels[0].state, State::Stationary);
    EXPECT_FALSE(s->vessels[0].RCS);
    EXPECT_TRUE(s->vessels[0].parts.empty());
}

// Each record holds one vessel, so 0 is the only index that names one. Index 1, equal to the
// count, is the first out of range and reads as -1, as do -7, 99 and an absent selectedVesselId. A
// state has no such none value: 9 and -1 both fall back to StationaryUnloaded, while 0 and 3 are
// kept.
TEST(GameSaveRecord, IndicesAndStatesOutsideTheirRangeReadAsNone) {
    struct Case {
        const char* text;
        int main;
        int selected;
        State state;
    };
    const Case cases[] = {
        {R"({"mainVesselId":1,"selectedVesselId":0,"vessels":[{"state":0}]})", -1, 0,
         State::RealTime},
        {R"({"mainVesselId":-7,"selectedVesselId":99,"vessels":[{"state":3}]})", -1, -1,
         State::OnRailsUnloaded},
        {R"({"mainVesselId":0,"vessels":[{"state":9}]})", 0, -1, State::StationaryUnloaded},
        {R"({"mainVesselId":0,"vessels":[{"state":-1}]})", 0, -1, State::StationaryUnloaded},
    };
    for (const Case& c : cases) {
        auto s = GameSave::Parse(c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->mainVesselId, c.main) << c.text;
        EXPECT_EQ(s->selectedVesselId, c.selected) << c.text;
        EXPECT_EQ(s->vessels.at(0).state, c.state) << c.text;
    }
}

// Puts commas between the copies and none at the ends, so the result fits straight between
// brackets: Repeat("{}", 3) gives "{},{},{}". The extra n in the reserve covers the commas.
std::string Repeat(const std::string& item, std::size_t n) {
    std::string s;
    s.reserve(item.size() * n + n);
    for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

TEST(GameSaveRecord, HostileRecordsAreRefusedWithAReason) {
    const std::string tooMany = "{\"vessels\":[" + Repeat("{}", GameSaving::kMaxVessels + 1) + "]}";
    const std::string tooManyParts =
        R"({"vessels":[{"parts":[)" + Repeat("{}", GameSaving::kMaxParts + 1) + "]}]}";
    const std::string tooManyJoints =
        R"({"vessels":[{"joints":[)" + Repeat("{}", GameSaving::kMaxJoints + 1) + "]}]}";
    const std::string tooManyModules = R"({"vessels":[{"parts":[{"moduleSaves":[)" +
                                       Repeat("{}", GameSaving::kMaxModuleSaves + 1) + "]}]}]}";
    const std::string tooManyValues = R"({"vessels":[{"parts":[{"moduleSaves":[{"valuesList":[)" +
                                      Repeat("\"1\"", GameSaving::kMaxSavedValues + 1) + "]}]}]}]}";
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // An opening brace, spaces and a closing brace make a valid empty object, so its length, one
    // byte over the limit, is what gets it refused.
    std::string huge(GameSaving::kMaxSaveBytes + 1, ' ');
    huge.front() = '{';
    huge.back() = '}';
    // The first two texts are not complete JSON, the next three are JSON but not an object, and
    // 1e999 and -1e400 exceed the range of a double, about 1.8e308. An overflowing number refuses
    // the whole record, even deep inside a vessel, unlike a mistyped member, which falls back to
    // its default.
    const std::string cases[] = {
        "",
        "{",
        "[]",
        "42",
        "\"text\"",
        R"({"globalTime":1e999})",
        R"({"vessels":[{"globalPosition":{"x":-1e400,"y":0,"z":0}}]})",
        deep,
        huge,
        tooMany,
        tooManyParts,
        tooManyJoints,
        tooManyModules,
        tooManyValues,
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(GameSave::Parse(text, &error)) << text.substr(0, 60);
        EXPECT_FALSE(error.empty()) << text.substr(0, 60);
    }
    // Just within the limits still reads.
    const std::string most =
        R"({"vessels":[{"parts":[)" + Repeat("{}", GameSaving::kMaxParts) + "]}]}";
    auto s = GameSave::Parse(most);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->vessels.at(0).parts.size(), GameSaving::kMaxParts);
}

}  // namespace
}  // namespace apo::saving
