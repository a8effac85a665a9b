// The scene flow through the real game binary: menu -> Build -> Game -> Build -> Game, driven by
// scripted touches, with the previous scene deciding between launching and resuming; and the
// preference store carrying the saved flight and a setting across a restart.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

struct SceneFlow : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-flow-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game headless on the portrait 720 x 1280 screen with this script.
    apo::e2e::ProcessResult Play(const std::string& script, int frames) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        apo::e2e::ProcessOptions options;
        // The video and font libraries keep allocations until exit; our own code is checked for
        // leaks by the unit tests.
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.timeoutSeconds = 120;
        return apo::e2e::RunProcess(APOAPSIS_BIN,
                                    {"--headless", "--data-dir", (dir / "data").string(),
                                     "--frames", std::to_string(frames), "--script", file.string()},
                                    options);
    }

    // The scene-start log lines in order, e.g. "Build<-MainMenu".
    static std::vector<std::string> SceneStarts(const std::string& log) {
        std::vector<std::string> starts;
        const std::string marker = "scene ";
        std::size_t at = 0;
        while ((at = log.find(marker, at)) != std::string::npos) {
            const std::size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            at = end;
            const std::size_t started = line.find(" started (last scene ");
            if (started == std::string::npos) continue;
            const std::string scene = line.substr(marker.size(), started - marker.size());
            const std::size_t lastBegin = started + std::string(" started (last scene ").size();
            starts.push_back(scene + "<-" + line.substr(lastBegin, line.size() - lastBegin - 1));
        }
        return starts;
    }
};

// Pixel positions on the portrait screen (origin bottom-left).
constexpr const char* kMenuToBuild = "5 down 1 360 947\n7 up 1 360 947\n";
// Drag the first pod of the picker onto the grid, launch, and accept the launch warning.
constexpr const char* kBuildAndLaunch =
    "20 down 1 65 1055\n22 move 1 200 900\n24 move 1 350 700\n26 move 1 400 640\n40 up 1 400 640\n"
    "50 down 1 660 62\n52 up 1 660 62\n60 key return down\n61 key return up\n";
// The flight menu, then its "build new rocket" entry.
constexpr const char* kGameToBuild =
    "80 down 1 360 1225\n82 up 1 360 1225\n86 down 1 360 1060\n88 up 1 360 1060\n";
constexpr const char* kBuildExitConfirmed =
    "100 down 1 60 62\n102 up 1 60 62\n110 key return down\n111 key return up\n";

TEST_F(SceneFlow, LaunchFromBuildThenResumeAfterLeavingBuildAgain) {
    const auto run =
        Play(std::string(kMenuToBuild) + kBuildAndLaunch + kGameToBuild + kBuildExitConfirmed, 140);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto store = apo::prefs::PreferenceStore::Open(
        (dir / "data" / apo::prefs::PreferenceStore::kFileName).string());
    ASSERT_TRUE(store);
    EXPECT_NE(store->GetString("ToLaunch", "").find("\"parts\""), std::string::npos);
    // Leaving Build goes back to the flight only when the flight was left with a controlled
    // vessel saved; the flight then resumes, because leaving Build resets the last scene.
    const bool resumable = [&] {
        auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
        return save && apo::json::GetInt(*save, "mainVesselId", -1) != -1;
    }();
    // The flight was left for Build with its rocket, so it was saved with a controlled vessel.
    EXPECT_TRUE(resumable);
    std::vector<std::string> expected{"MainMenu<-MainMenu", "Build<-MainMenu", "Game<-Build",
                                      "Build<-Game"};
    expected.push_back(resumable ? "Game<-MainMenu" : "MainMenu<-Build");
    EXPECT_EQ(SceneStarts(run.err), expected) << run.err;
    // Entered from Build the flight launches into the empty world.
    EXPECT_NE(
        run.err.find("There is No Persistant-Save, created rocket into new scene empty scene"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("没有火箭可以制造，装载了持久性") != std::string::npos, resumable)
        << run.err;
}

TEST_F(SceneFlow, BuildExitWithoutAFlightReturnsToTheMenu) {
    const auto run = Play(std::string(kMenuToBuild) +
                              "20 down 1 60 62\n22 up 1 60 62\n",  // empty grid: leaves at once
                          40);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(
        SceneStarts(run.err),
        (std::vector<std::string>{"MainMenu<-MainMenu", "Build<-MainMenu", "MainMenu<-Build"}))
        << run.err;
}

TEST_F(SceneFlow, SettingsAndTheSavedFlightSurviveARestart) {
    // First run: launch a rocket, leave the flight for the menu, turn "no gravity" on.
    const auto first = Play(std::string(kMenuToBuild) + kBuildAndLaunch +
                                "80 key escape down\n81 key escape up\n"   // flight: exit
                                "100 down 1 530 295\n102 up 1 530 295\n",  // menu: no gravity
                            120);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(SceneStarts(first.err).back(), "MainMenu<-Game") << first.err;

    // Second process: the setting was kept, and the resume button opens the flight exactly
    // when a flight with a controlled vessel was saved.
    const auto second = Play("10 down 1 360 832\n12 up 1 360 832\n", 30);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    auto store = apo::prefs::PreferenceStore::Open(
        (dir / "data" / apo::prefs::PreferenceStore::kFileName).string());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("noGravity", 0), 1);
    auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
    const bool resumable = save && apo::json::GetInt(*save, "mainVesselId", -1) != -1;
    EXPECT_TRUE(resumable) << "leaving the flight saves it with its controlled vessel";
    std::vector<std::string> expected{"MainMenu<-MainMenu"};
    if (resumable) expected.push_back("Game<-MainMenu");
    EXPECT_EQ(SceneStarts(second.err), expected) << second.err;
    EXPECT_EQ(second.err.find("没有火箭可以制造，装载了持久性") != std::string::npos, resumable);
}

}  // namespace
