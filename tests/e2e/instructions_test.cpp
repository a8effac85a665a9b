// First-use instructions and the tutorial through the real game binary: the launch overlays
// come up after a launch and each goes away with the control it explains, the settings keep
// them from coming back; a craft resumed in orbit gets the map and time-warp overlays, put away
// by the map and the faster button; the tutorial opens from the main menu's button and from the
// flight menu, turns its pages and gives the menu back unchanged when closed.
//
// APOAPSIS_INSTRUCTION_SHOTS names a folder to keep the screenshots in.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

struct Instructions : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-instructions-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        if (const char* keep = std::getenv("APOAPSIS_INSTRUCTION_SHOTS"))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".png")
                    fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                                  fs::copy_options::overwrite_existing);
        fs::remove_all(dir);
    }

    // The game headless on the portrait 720 x 1280 screen; `args` choose the scene or design.
    apo::e2e::ProcessResult Play(std::vector<std::string> args, const std::string& script,
                                 int frames, const std::vector<std::string>& shots = {},
                                 const std::string& locale = "en_US.UTF-8") {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.env["LANG"] = locale;
        options.env["LC_ALL"] = locale;
        options.timeoutSeconds = 120;
        std::vector<std::string> all{"--headless", "--data-dir",           (dir / "data").string(),
                                     "--frames",   std::to_string(frames), "--script",
                                     file.string()};
        all.insert(all.end(), args.begin(), args.end());
        for (const std::string& shot : shots) {
            all.push_back("--screenshot");
            const std::size_t colon = shot.find(':');
            all.push_back(shot.substr(0, colon + 1) + (dir / shot.substr(colon + 1)).string());
        }
        return apo::e2e::RunProcess(APOAPSIS_BIN, all, options);
    }
    std::vector<std::string> Design(const std::string& name) {
        return {"--design", std::string(APOAPSIS_CONTENT_DIR) + "/designs/" + name};
    }
    std::unique_ptr<apo::prefs::PreferenceStore> Store() {
        return apo::prefs::PreferenceStore::Open(
            (dir / "data" / apo::prefs::PreferenceStore::kFileName).string());
    }
    int Setting(const char* name) {
        auto store = Store();
        return store ? store->GetInt(name, 0) : -1;
    }
    std::string Bytes(const std::string& png) {
        std::ifstream in(dir / png, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int Count(const std::string& log, const std::string& line) {
        int n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
};

// Launch from Build: the launch button, then Enter for the launch warning.
constexpr const char* kLaunch =
    "3 down 1 660 62\n5 up 1 660 62\n12 key return down\n"
    "13 key return up\n";

TEST_F(Instructions, LaunchOverlaysGoAwayWithTheirControlsAndAreNotShownAgain) {
    // The throttle toggle, a slide up the throttle, then the stage button (which lights the
    // engines), each a while apart.
    const std::string script = std::string(kLaunch) +
                               "40 down 1 60 62\n42 up 1 60 62\n"
                               "60 down 1 60 200\n62 move 1 60 230\n64 move 1 60 260\n"
                               "66 up 1 60 260\n"
                               "80 down 1 205 62\n82 up 1 205 62\n"
                               "100 key escape down\n101 key escape up\n";
    const auto first =
        Play(Design("orbiter.json"), script, 110,
             {"8:build.png", "35:launch.png", "50:toggled.png", "75:slid.png", "90:staged.png"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string& log = first.err;
    EXPECT_EQ(Count(log, "build: the drag-and-drop hint is shown"), 1) << log;
    for (const char* name : {"toggle-throttle", "parts", "slide-throttle"}) {
        EXPECT_EQ(Count(log, std::string("instructions: shown ") + name), 1) << name << log;
        EXPECT_EQ(Count(log, std::string("instructions: put away ") + name), 1) << name << log;
    }
    // Put away in the order the controls were used, and only then seen.
    const std::size_t toggle = log.find("instructions: put away toggle-throttle");
    const std::size_t slide = log.find("instructions: put away slide-throttle");
    const std::size_t parts = log.find("instructions: put away parts");
    const std::size_t seen = log.find("instructions: the game instructions are seen");
    EXPECT_LT(toggle, slide);
    EXPECT_LT(slide, parts);
    ASSERT_NE(seen, std::string::npos) << log;
    EXPECT_GT(seen, parts);
    EXPECT_EQ(Setting("seenBuildInstructions"), 1);
    EXPECT_EQ(Setting("seenGameInstructions"), 1);
    // Each overlay gone changes the picture.
    EXPECT_NE(Bytes("launch.png"), Bytes("toggled.png"));
    EXPECT_NE(Bytes("toggled.png"), Bytes("slid.png"));
    EXPECT_NE(Bytes("slid.png"), Bytes("staged.png"));

    // The next launch: no Build hint, and only the toggle-throttle overlay, every launch.
    const auto second =
        Play(Design("orbiter.json"), std::string(kLaunch) + "40 down 1 60 62\n42 up 1 60 62\n", 60,
             {"30:second_launch.png"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Count(second.err, "build: the drag-and-drop hint is shown"), 0) << second.err;
    EXPECT_EQ(Count(second.err, "instructions: shown toggle-throttle"), 1) << second.err;
    EXPECT_EQ(Count(second.err, "instructions: put away toggle-throttle"), 1) << second.err;
    EXPECT_EQ(Count(second.err, "instructions: shown parts"), 0) << second.err;
    EXPECT_EQ(Count(second.err, "instructions: shown slide-throttle"), 0) << second.err;
}

TEST_F(Instructions, AnUnfinishedSetComesBackAtTheNextLaunch) {
    // Only the throttle toggled: the other two stay, and nothing is stored as seen.
    const auto first =
        Play(Design("orbiter.json"), std::string(kLaunch) + "40 down 1 60 62\n42 up 1 60 62\n", 60);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(Count(first.err, "instructions: put away"), 1) << first.err;
    EXPECT_EQ(Setting("seenGameInstructions"), 0);
    const auto second = Play(Design("orbiter.json"), kLaunch, 30);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Count(second.err, "instructions: shown parts"), 1) << second.err;
    EXPECT_EQ(Count(second.err, "instructions: shown slide-throttle"), 1) << second.err;
}

TEST_F(Instructions, InOrbitTheMapAndTimeWarpOverlaysComeOnceAndGoWithTheirButtons) {
    // A flight saved on the pad (leaving through escape saves it), then moved into a circular
    // orbit 100 km up, as a save written there would read.
    const auto pad = Play(Design("orbiter.json"),
                          std::string(kLaunch) + "30 key escape down\n31 key escape up\n", 40);
    ASSERT_EQ(pad.exitCode, 0) << pad.err;
    {
        auto store = Store();
        ASSERT_TRUE(store);
        auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
        ASSERT_TRUE(save && save->contains("vessels") && !(*save)["vessels"].empty());
        // The launch body of the stock system: radius 315 km, gravitational parameter below.
        const double r = 315000.0 + 100000.0;
        const double v = std::sqrt(972405000000.0 / r);
        for (auto& vessel : (*save)["vessels"]) {
            vessel["globalPosition"] = {{"x", 0.0}, {"y", r}, {"z", 0.0}};
            vessel["globalVelocity"] = {{"x", -v}, {"y", 0.0}, {"z", 0.0}};
            vessel["angularVelocity"] = 0.0;
            vessel["vesselArchivments"] = apo::json::Json::array();
        }
        (*save)["positionOffset"] = {{"x", 0.0}, {"y", 415000.0}, {"z", 0.0}};
        (*save)["velocityOffset"] = {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}};
        store->SetString("PersistantGameSave", save->dump());
        store->Flush();
    }
    // Resumed: within the first seconds both milestones; then the map opens and closes, and
    // the faster button starts warp.
    const auto orbit =
        Play({"--scene", "Game"},
             "200 key m down\n201 key m up\n230 key m down\n231 key m up\n"
             "260 key . down\n261 key . up\n",
             290, {"150:orbit_overlays.png", "245:after_map.png", "280:warping.png"});
    ASSERT_EQ(orbit.exitCode, 0) << orbit.err;
    const std::string& log = orbit.err;
    EXPECT_EQ(Count(log, "instructions: shown map"), 1) << log;
    EXPECT_EQ(Count(log, "instructions: shown time-warp"), 1) << log;
    const std::size_t mapGone = log.find("instructions: put away map");
    const std::size_t warpGone = log.find("instructions: put away time-warp");
    ASSERT_NE(mapGone, std::string::npos) << log;
    ASSERT_NE(warpGone, std::string::npos) << log;
    EXPECT_LT(mapGone, warpGone);
    // The map took the news of reaching space: no message for it.
    EXPECT_EQ(Count(log, "message: Crossed the Karman line"), 0) << log;
    EXPECT_EQ(Setting("seenMapInstructions"), 1);
    EXPECT_EQ(Setting("seenTimewarpInstructions"), 1);
    EXPECT_NE(Bytes("orbit_overlays.png"), Bytes("after_map.png"));

    // Once only: resumed again in a fresh orbit, neither comes back.
    const auto again = Play({"--scene", "Game"}, "", 150);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Count(again.err, "instructions: shown"), 0) << again.err;
}

// Main-menu positions: the tutorial button left of quit, and the tutorial's own buttons.
constexpr const char* kTutorialButton = " 1 262 90\n";
constexpr const char* kNext = " 1 570 190\n";
constexpr const char* kBack = " 1 150 190\n";

std::string Tap(int frame, const char* at) {
    return std::to_string(frame) + " down" + at + std::to_string(frame + 2) + " up" + at;
}

TEST_F(Instructions, TheTutorialTurnsItsPagesAndGivesTheMenuBack) {
    std::string script = Tap(10, kTutorialButton);
    // A tap on "build new rocket" while it is open does nothing.
    script += Tap(20, " 1 360 947\n");
    for (int i = 0; i < 3; ++i) script += Tap(30 + 10 * i, kNext);
    script += Tap(60, kBack);
    for (int i = 0; i < 4; ++i) script += Tap(70 + 10 * i, kNext);
    // The last page's "done" closes it.
    script += Tap(110, kNext);
    const auto run = Play({}, script, 130,
                          {"5:menu.png", "18:page1.png", "28:page1_again.png", "58:page4.png",
                           "68:page3.png", "108:page7.png", "125:closed.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Count(run.err, "tutorial: opened"), 1) << run.err;
    EXPECT_EQ(Count(run.err, "tutorial: closed on page 7"), 1) << run.err;
    EXPECT_EQ(Count(run.err, "scene Build started"), 0) << run.err;
    EXPECT_EQ(Bytes("page1.png"), Bytes("page1_again.png"));
    for (const char* a : {"page1.png", "page3.png", "page4.png", "page7.png"})
        for (const char* b : {"page1.png", "page3.png", "page4.png", "page7.png"})
            if (std::string(a) < b) {
                EXPECT_NE(Bytes(a), Bytes(b)) << a << " " << b;
            }
    // Closed, the menu is as it was, to the pixel.
    EXPECT_EQ(Bytes("menu.png"), Bytes("closed.png"));
}

TEST_F(Instructions, TheFlightMenusTutorialEntryOpensItInTheMainMenu) {
    // The flight menu, then its tutorial entry, which asks first (Enter confirms); in Chinese.
    const auto run = Play(Design("orbiter.json"),
                          std::string(kLaunch) + Tap(30, " 1 360 1225\n") +
                              Tap(40, " 1 360 900\n") + "48 key return down\n49 key return up\n",
                          70, {"65:from_flight.png"}, "zh_CN.UTF-8");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::size_t menu = run.err.find("scene MainMenu started (last scene Game)");
    ASSERT_NE(menu, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tutorial: opened", menu), std::string::npos) << run.err;
}

}  // namespace
