/*
 * Checks how designs are stored as JSON text and read back, and how the preference store holds
 * them as a list of quicksaves and as the one design handed to launch. The parsing tests compare
 * exact text, so a change of member order or number format shows up as a failure. The quicksave
 * tests share a fixture with an in-memory store and follow damaged lists through reading,
 * rewriting and backup. Two tests also pass saves through the part catalogue and the grid.
 */
#include "design/build_save.h"

#include <gtest/gtest.h>

#include <string>

#include "design/part_grid.h"
#include "platform/prefs/prefs.h"
#include "test_catalogue.h"

namespace apo::design {
namespace {

// Written by hand in the record's member order; floats in shortest form.
const std::string kGolden =
    R"({"saveName":"Golden","cameraPosition":{"x":1.5,"y":-2.25,"z":-20.0},"parts":[)"
    R"({"partName":"Block","position":{"x":3.0,"y":0.5},"orientation":{"x":1,"y":-1,"z":-90}},)"
    R"({"partName":"Wide","position":{"x":0.1,"y":7.0},"orientation":{"x":-1,"y":1,"z":0}}],)"
    R"("rotation":0,"formatVersion":1})";

TEST(BuildSave, GoldenRecordRoundTripsByteForByte) {
    std::string error;
    auto save = BuildSave::Parse(kGolden, &error);
    ASSERT_TRUE(save) << error;
    EXPECT_EQ(save->saveName, "Golden");
    ASSERT_EQ(save->parts.size(), 2u);
    EXPECT_EQ(save->parts[0].orientation, Orientation(1, -1, -90));
    // Compared with the float 0.1f, not the double 0.1. The text comparison below then needs the
    // writer to print the float as 0.1, without the extra digits a conversion to double would
    // bring out.
    EXPECT_EQ(save->parts[1].position.x, 0.1f);
    EXPECT_EQ(save->ToJsonText(), kGolden);
}

TEST(BuildSave, RotationIsAlwaysWrittenAsZeroAndUnknownMembersAreIgnored) {
    // Besides the rotation of 7 and the unknown list, this input leaves out the name and camera,
    // which must come back as an empty string and zeros.
    auto save = BuildSave::Parse(R"({"rotation": 7, "extra": [1, 2], "parts": []})", nullptr);
    ASSERT_TRUE(save);
    EXPECT_EQ(
        save->ToJsonText(),
        R"({"saveName":"","cameraPosition":{"x":0.0,"y":0.0,"z":0.0},"parts":[],"rotation":0,)"
        R"("formatVersion":1})");
}

TEST(BuildSave, FormatVersions) {
    // Before the version member existed: format 1; it is written from then on.
    const std::string unversioned = kGolden.substr(0, kGolden.find(R"(,"formatVersion")")) + "}";
    auto old = BuildSave::Parse(unversioned, nullptr);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->ToJsonText(), kGolden);
    struct Case {
        const char* version;
        bool reads;
    };
    // Versions 0 and 1 are read. A later number, a fraction, a quoted number and one too large for
    // a 32-bit integer are refused.
    for (const Case c : {Case{"0", true}, Case{"1", true}, Case{"2", false}, Case{"1.5", false},
                         Case{"\"1\"", false}, Case{"99999999999", false}}) {
        std::string error;
        auto save = BuildSave::Parse(
            R"({"parts": [], "formatVersion": )" + std::string(c.version) + "}", &error);
        EXPECT_EQ(bool(save), c.reads) << c.version;
        // A design from a later format gets its own message, so the player can tell it from a
        // damaged one.
        if (std::string(c.version) == "2") {
            EXPECT_NE(error.find("newer version"), std::string::npos);
        }
    }
}

TEST(BuildSave, OnlyActivePartsAreWrittenAndUnknownNamesAreDroppedOnLoad) {
    auto catalogue = test::TestCatalogue();
    PartGrid grid({10, 10});
    grid.PlacePart(
        std::make_unique<PlacedPart>(nullptr, Vec2{1, 1}, Orientation{}, catalogue->Find("Block")),
        true);
    // Placed on the same spot as the Block, which pushes that part into inactiveParts and leaves
    // Wide as the single entry of grid.parts.
    grid.PlacePart(
        std::make_unique<PlacedPart>(nullptr, Vec2{1, 1}, Orientation{}, catalogue->Find("Wide")),
        true);
    ASSERT_EQ(grid.inactiveParts.size(), 1u);
    BuildSave save("mine", {1, 2, -10}, grid.parts, 0);
    ASSERT_EQ(save.parts.size(), 1u);
    EXPECT_EQ(save.parts[0].partName, "Wide");

    // The save now holds Wide, NoSuchPart and Block. Parsing keeps all three, since it does not
    // consult a catalogue; FromSave drops the unknown one, so the Block moves from index 2 to
    // index 1.
    save.parts.push_back({"NoSuchPart", {2, 2}, {}});
    save.parts.push_back({"Block", {5, 5}, {1, 1, -180}});
    auto back = BuildSave::Parse(save.ToJsonText(), nullptr);
    ASSERT_TRUE(back);
    PartList parts = BuildSave::PlacedPartSave::FromSave(back->parts, *catalogue);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->orientation.z, -180);
}

TEST(BuildSave, UntrustedTextIsRefusedWithAReason) {
    // Unclosed brackets nested 100,000 deep: the parser has to report an error here and not
    // exhaust the stack.
    const std::string deep(100000, '[');
    std::string hugeParts = R"({"parts":[)";
    // Each entry takes 20 bytes plus a comma, about 2.1 MB in total, so the size limit is expected
    // to refuse this text before its parts are counted.
    for (int i = 0; i < 100000; ++i)
        hugeParts += std::string(i ? "," : "") + R"({"partName":"Block"})";
    hugeParts += "]}";
    std::string manyParts = R"({"parts":[)";
    // One part over the limit of 1000 in about 3 KB of text, small enough to get past the size
    // limit and reach the count check.
    for (int i = 0; i < 1001; ++i) manyParts += std::string(i ? "," : "") + "{}";
    manyParts += "]}";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Each reason is a fragment the error must contain, which shows that the intended check
    // refused the text. 1e39 and 1e300 are finite as doubles but exceed the float range of about
    // 3.4e38, so the range check has to consider the narrower type.
    const std::vector<Case> cases = {
        {"not JSON", "this is not a design", "not valid JSON"},
        {"truncated", kGolden.substr(0, kGolden.size() / 2), "not valid JSON"},
        {"a list", "[1, 2]", "JSON object"},
        {"huge number", R"({"parts":[{"position":{"x":1e39,"y":0}}]})", "finite"},
        {"huge camera", R"({"cameraPosition":{"x":0,"y":1e300,"z":0}})", "finite"},
        {"rotation 45", R"({"parts":[{"orientation":{"x":1,"y":1,"z":45}}]})", "multiple of 90"},
        {"mirror 2", R"({"parts":[{"orientation":{"x":2,"y":1,"z":0}}]})", "mirror sign"},
        {"mirror 0", R"({"parts":[{"orientation":{"x":0,"y":1,"z":0}}]})", "mirror sign"},
        {"text rotation", R"({"parts":[{"orientation":{"x":1,"y":1,"z":"90"}}]})", "whole number"},
        {"name not text", R"({"parts":[{"partName":5}]})", "text"},
        {"parts not list", R"({"parts":{}})", "not a list"},
        {"deep nesting", deep, "not valid JSON"},
        {"1001 parts", manyParts, "at most 1000"},
        {"100,000 parts", hugeParts, "bytes"},
        {"50 MB", std::string(50u << 20, ' '), "bytes"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(BuildSave::Parse(c.text, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // The reason must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(BuildSave, WholeNumberedFloatsAndLargeRightAnglesAreAccepted) {
    auto save =
        BuildSave::Parse(R"({"parts":[{"orientation":{"x":-1.0,"y":1,"z":450}}]})", nullptr);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->parts[0].orientation, Orientation(-1, 1, 450));
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// store.
class QuicksaveTest : public ::testing::Test {
  protected:
    std::unique_ptr<prefs::PreferenceStore> store = prefs::PreferenceStore::InMemory();
    static BuildSave Named(const char* name) {
        BuildSave s;
        s.saveName = name;
        s.parts.push_back({"Block", {1, 1}, {}});
        return s;
    }
};

TEST_F(QuicksaveTest, AddListAndRemove) {
    EXPECT_EQ(BuildQuicksaves::QuicksavesCount(*store), 0);
    BuildQuicksaves::AddQuicksave(*store, Named("A"));
    BuildQuicksaves::AddQuicksave(*store, Named("A"));  // names are not unique
    BuildQuicksaves::AddQuicksave(*store, Named("B"));
    EXPECT_EQ(BuildQuicksaves::QuicksavesCount(*store), 3);
    // Indices past the end or below zero are ignored and leave the list unchanged.
    BuildQuicksaves::RemoveQuicksaveAt(*store, 7);
    BuildQuicksaves::RemoveQuicksaveAt(*store, -1);
    EXPECT_EQ(BuildQuicksaves::QuicksavesCount(*store), 3);
    // Removal goes by position, so one of the two saves named A stays.
    BuildQuicksaves::RemoveQuicksaveAt(*store, 0);
    auto list = BuildQuicksaves::LoadBuildQuicksaves(*store);
    ASSERT_EQ(list.buildSaves.size(), 2u);
    EXPECT_EQ(list.buildSaves[0].saveName, "A");
    EXPECT_EQ(list.buildSaves[1].saveName, "B");
    EXPECT_EQ(store->GetString(kBuildQuicksavesKey, "").substr(0, 15), R"({"buildSaves":[)");
}

TEST_F(QuicksaveTest, AnUnreadableListIsKeptBeforeANewOneIsWritten) {
    // The text ends before the list and the outer object are closed, so nothing in it can be read.
    // The next test covers a well-formed list with one bad entry.
    const std::string broken =
        R"({"buildSaves":[{"saveName":"old","parts":[{"orientation":{"z":45}}]})";
    store->SetString(kBuildQuicksavesKey, broken);
    EXPECT_EQ(BuildQuicksaves::QuicksavesCount(*store), 0);
    EXPECT_FALSE(store->HasKey(kBuildQuicksavesBackupKey));  // reading changes nothing
    // Adding rewrites the key, so the old text has to be copied to the backup key first.
    BuildQuicksaves::AddQuicksave(*store, Named("new"));
    EXPECT_EQ(store->GetString(kBuildQuicksavesBackupKey, ""), broken);
    EXPECT_EQ(BuildQuicksaves::QuicksavesCount(*store), 1);

    // A second unreadable list does not overwrite the first backup.
    store->SetString(kBuildQuicksavesKey, "garbage");
    // There is no entry to remove, yet the unreadable text is still kept, this time under the
    // backup key with .2 appended.
    BuildQuicksaves::RemoveQuicksaveAt(*store, 0);
    EXPECT_EQ(store->GetString(kBuildQuicksavesBackupKey, ""), broken);
    EXPECT_EQ(store->GetString(std::string(kBuildQuicksavesBackupKey) + ".2", ""), "garbage");
}

TEST_F(QuicksaveTest, UnsoundEntriesAreLeftOutButKeptAside) {
    // The middle entry fails on its 45 degree rotation. The last one has no parts member at all
    // and still counts as sound.
    const std::string mixed =
        R"({"buildSaves":[{"saveName":"good","parts":[]},)"
        R"({"saveName":"bad","parts":[{"orientation":{"z":45}}]},{"saveName":"also good"}]})";
    store->SetString(kBuildQuicksavesKey, mixed);
    auto list = BuildQuicksaves::LoadBuildQuicksaves(*store);
    ASSERT_EQ(list.buildSaves.size(), 2u);
    EXPECT_EQ(list.buildSaves[1].saveName, "also good");
    EXPECT_EQ(list.skipped, 1);
    // The index refers to the list as loaded, without the skipped entry. Writing that list back
    // would lose the bad entry, so the complete original text goes to the backup key.
    BuildQuicksaves::RemoveQuicksaveAt(*store, 0);
    EXPECT_EQ(store->GetString(kBuildQuicksavesBackupKey, ""), mixed);
    list = BuildQuicksaves::LoadBuildQuicksaves(*store);
    ASSERT_EQ(list.buildSaves.size(), 1u);
    EXPECT_EQ(list.buildSaves[0].saveName, "also good");
    // The rewritten list holds sound entries alone, so nothing is skipped any more.
    EXPECT_EQ(list.skipped, 0);
}

TEST_F(QuicksaveTest, LaunchHandOff) {
    std::string error;
    EXPECT_FALSE(LoadToLaunch(*store, &error));
    BuildSave launch = Named("To Launch");
    SaveToLaunch(*store, launch);
    auto back = LoadToLaunch(*store, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->ToJsonText(), launch.ToJsonText());
    // Loading leaves the design in the store, so it can be loaded again.
    EXPECT_TRUE(store->HasKey(kToLaunchKey));
}

TEST(BuildSave, EmptyDesignRoundTripsAndLoadsAsEmptyGrid) {
    auto catalogue = test::TestCatalogue();
    BuildSave empty("none", {}, PartList{}, 0);
    auto back = BuildSave::Parse(empty.ToJsonText(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->parts.empty());
    PartGrid grid;
    grid.LoadBuild(BuildSave::PlacedPartSave::FromSave(back->parts, *catalogue), {});
    EXPECT_FALSE(grid.HasAnyParts());
}

}  // namespace
}  // namespace apo::design
