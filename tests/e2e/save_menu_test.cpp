// The save and load menus in the real game: named designs in the Build scene (saved by name,
// listed over pages, deleted only after the question is answered) and named flights from the
// flight menu (saved, renamed and loaded back). The store is prepared and read back with the
// game's own code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "design/build_save.h"
#include "e2e/run_process.h"
#include "platform/prefs/prefs.h"
#include "saving/game_quicksaves.h"
#include "texts/message_table.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    fs::path dir;
    apo::e2e::ProcessResult result;
};

fs::path FreshDir(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("apoapsis-saves-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    return dir;
}

apo::e2e::ProcessResult RunGame(const fs::path& dir, const std::string& script, int frames,
                                std::vector<std::string> extra) {
    std::ofstream(dir / "script.txt") << script;
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.timeoutSeconds = 120;
    std::vector<std::string> args = {
        "--headless",           "--data-dir", (dir / "data").string(),       "--frames",
        std::to_string(frames), "--script",   (dir / "script.txt").string(), "--content-dir",
        APOAPSIS_CONTENT_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    return apo::e2e::RunProcess(APOAPSIS_BIN, args, options);
}

std::string Tap(int frame, int x, int y) {
    return std::to_string(frame) + " down 0 " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " up 0\n";
}

std::string Name(int frame, const std::string& name) {
    return std::to_string(frame) + " text " + name + "\n" + std::to_string(frame + 2) +
           " key return down\n" + std::to_string(frame + 3) + " key return up\n";
}

// On the 720 x 1280 portrait screen (origin bottom-left): the Build scene's save and load
// buttons in the top right row; in the load menu the first icon of a page (of two columns, and
// of a single column, which stands centred), the next-page button, the delete button and the
// dialog's confirm button.
constexpr int kSaveX = 365, kLoadX = 505, kSaveY = 1220;
constexpr int kFirstIconX = 185, kFirstIconY = 980, kSingleColumnX = 360;
constexpr int kNextPageX = 600, kPageY = 442;
constexpr int kLoadSelectedX = 105, kRenameX = 275, kDeleteX = 445, kActionY = 230;
constexpr int kConfirmX = 455, kConfirmY = 604;

TEST(SaveMenu, DesignsAreSavedByNameListedOverPagesAndDeletedOnlyWhenConfirmed) {
    const fs::path dir = FreshDir("designs");
    const std::string designFile = std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json";
    std::string error;
    auto text = apo::design::BuildSave::ReadFile(designFile, &error);
    ASSERT_TRUE(text) << error;
    auto design = apo::design::BuildSave::Parse(*text, &error);
    ASSERT_TRUE(design) << error;
    {
        auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
        ASSERT_TRUE(store);
        for (int i = 0; i < 20; ++i) {
            design->saveName = "d" + std::to_string(i);
            apo::design::BuildQuicksaves::AddQuicksave(*store, *design);
        }
    }
    std::string script = Tap(5, kSaveX, kSaveY) + Name(10, "Moon base");
    script += Tap(30, kLoadX, kSaveY) + Tap(40, kNextPageX, kPageY) +
              Tap(50, kSingleColumnX, kFirstIconY);
    // Delete asks first (pictured at frame 80); the entry goes once the question is confirmed.
    script += Tap(60, kDeleteX, kActionY) + Tap(90, kConfirmX, kConfirmY);
    const auto r = RunGame(dir, script, 110,
                           {"--scene", "Build", "--design", designFile, "--screenshot",
                            "55:" + (dir / "page2.png").string(), "--screenshot",
                            "80:" + (dir / "asking.png").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto& zh = apo::texts::MessageTable::Of(apo::texts::Language::Chinese);
    EXPECT_NE(r.err.find("message: " + std::string(zh.Get("build.designSaved"))), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir / "page2.png"));
    auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
    ASSERT_TRUE(store);
    auto saves = apo::design::BuildQuicksaves::LoadBuildQuicksaves(*store).buildSaves;
    ASSERT_EQ(saves.size(), 20u);  // 20 + "Moon base" - "d16", the first of the second page
    EXPECT_EQ(saves[15].saveName, "d15");
    EXPECT_EQ(saves[16].saveName, "d17");
    EXPECT_EQ(saves.back().saveName, "Moon base");
    EXPECT_EQ(saves.back().parts.size(), design->parts.size());
    if (!HasFailure()) fs::remove_all(dir);
}

TEST(SaveMenu, AnEmptyGridIsNotSavedAndSaysWhy) {
    const fs::path dir = FreshDir("empty");
    const auto r = RunGame(dir, Tap(5, kSaveX, kSaveY), 20, {"--scene", "Build"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto& zh = apo::texts::MessageTable::Of(apo::texts::Language::Chinese);
    EXPECT_NE(r.err.find("message: " + std::string(zh.Get("build.cannotSaveEmpty"))),
              std::string::npos)
        << r.err;
    auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("BuildQuicksaves"));
    fs::remove_all(dir);
}

TEST(SaveMenu, FlightsAreSavedFromTheFlightMenuRenamedAndLoadedBack) {
    const fs::path dir = FreshDir("flights");
    const std::string designFile = std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json";
    // Launch, then the flight menu's save entry twice, then its load entry: the first is loaded.
    constexpr int kMenuX = 360, kMenuY = 1225, kSaveEntryY = 740, kLoadEntryY = 660;
    std::string script = Tap(5, 660, 62);
    script += Tap(60, kMenuX, kMenuY) + Tap(70, kMenuX, kSaveEntryY) + Name(75, "Pad one");
    script += Tap(90, kMenuX, kMenuY) + Tap(100, kMenuX, kSaveEntryY) + Name(105, "Pad two");
    // The second is renamed (the keyboard opens on its name; " b" is typed after it), then the
    // first is loaded.
    script += Tap(120, kMenuX, kMenuY) + Tap(130, kMenuX, kLoadEntryY) +
              Tap(140, kSingleColumnX, kFirstIconY - 66) + Tap(145, kRenameX, kActionY) +
              Name(150, " b");
    script += Tap(160, kSingleColumnX, kFirstIconY) + Tap(170, kLoadSelectedX, kActionY);
    const auto r = RunGame(dir, script, 190, {"--scene", "Build", "--design", designFile});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("message: " +
                         std::string(apo::texts::MessageTable::Of(apo::texts::Language::Chinese)
                                         .Get("flight.saved"))),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("message: Game Loaded"), std::string::npos) << r.err;
    auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
    ASSERT_TRUE(store);
    EXPECT_EQ(apo::saving::GameQuicksaves::Names(*store),
              (std::vector<std::string>{"Pad one", "Pad two b"}));
    auto saves = apo::saving::GameQuicksaves::LoadQuicksaves(*store).quicksaves;
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].mainVesselId, 0);
    EXPECT_EQ(saves[0].vessels.size(), 1u);
    if (!HasFailure()) fs::remove_all(dir);
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Deleting the third of twelve designs: the five below it in the first column slide up one row
// over about half a second, the second column stays. A headless run draws the same frames every
// time: a second run gives the same pictures byte for byte.
TEST(SaveMenu, IconsBelowADeletedOneSlideUpTheSameWayEveryRun) {
    const fs::path dir = FreshDir("slide");
    const std::string designFile = std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json";
    std::string error;
    auto design = apo::design::BuildSave::Parse(
        *apo::design::BuildSave::ReadFile(designFile, &error), &error);
    ASSERT_TRUE(design) << error;
    // The menu opens at 5, the third icon is chosen at 15, Delete asks at 25 and the answer at
    // 35 deletes it six frames later (the dialog's buttons act after 0.1 s).
    const std::string script = Tap(5, kLoadX, kSaveY) + Tap(15, kFirstIconX, kFirstIconY - 132) +
                               Tap(25, kDeleteX, kActionY) + Tap(35, kConfirmX, kConfirmY);
    const std::vector<int> frames = {30, 44, 48, 56, 66, 100, 101};
    auto run = [&](const std::string& tag) {
        {
            fs::remove(dir / "data/preferences.db");
            auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
            ASSERT_TRUE(store);
            for (int i = 0; i < 12; ++i) {
                design->saveName = "d" + std::to_string(i);
                apo::design::BuildQuicksaves::AddQuicksave(*store, *design);
            }
        }
        std::vector<std::string> extra = {"--scene", "Build", "--design", designFile};
        for (int f : frames)
            extra.insert(extra.end(),
                         {"--screenshot", std::to_string(f) + ":" +
                                              (dir / (tag + std::to_string(f) + ".png")).string()});
        const auto r = RunGame(dir, script, 102, extra);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
        ASSERT_TRUE(store);
        auto saves = apo::design::BuildQuicksaves::LoadBuildQuicksaves(*store).buildSaves;
        ASSERT_EQ(saves.size(), 11u);
        EXPECT_EQ(saves[2].saveName, "d3");
    };
    run("a");
    run("b");
    auto picture = [&](const std::string& tag, int f) {
        return Bytes(dir / (tag + std::to_string(f) + ".png"));
    };
    for (int f : frames) {
        ASSERT_FALSE(picture("a", f).empty()) << f;
        EXPECT_EQ(picture("a", f), picture("b", f)) << "frame " << f << " differs between runs";
    }
    // Moving while it slides, at rest once the icons are in their rows.
    for (std::size_t i = 1; i + 2 < frames.size(); ++i)
        EXPECT_NE(picture("a", frames[i]), picture("a", frames[i + 1])) << frames[i];
    EXPECT_EQ(picture("a", 100), picture("a", 101));
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
