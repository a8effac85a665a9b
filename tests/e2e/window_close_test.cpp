// A flight ended from outside the game (the window closed, the session ending: SIGTERM or
// SIGINT, which reach the game as the same quit event; or a headless run's last frame) is saved
// at that moment, as leaving through the menu saves it, and the next start resumes it where it
// stopped.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

// How the first run ends: a signal once the rocket stands on the pad, or no signal and the
// frame count.
struct RunEnd {
    const char* name;
    int signal;  // 0: none
    int frames;
};

struct WindowClose : ::testing::TestWithParam<RunEnd> {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-close-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The running flight in the store, as an object (null when there is none).
    apo::json::Json SavedFlight() const {
        auto store = apo::prefs::PreferenceStore::Open((dir / "data" / "preferences.db").string());
        if (!store) return {};
        auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
        return save && save->is_object() ? *save : apo::json::Json{};
    }
};

TEST_P(WindowClose, TheFlightIsSavedAtThatMoment) {
    // Launch the stock orbiter from the Build scene (the launch button at the bottom right).
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "10 down 1 660 62\n12 up 1 660 62\n";
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.timeoutSeconds = 120;
    // The signal is sent once the rocket stands on the pad. The first automatic save comes 10 s
    // of game time after the start; the signal arrives at once, and the 200 frames of a run
    // without one end 3 s into the flight, both well before that.
    apo::e2e::KillAfter signal;
    if (GetParam().signal != 0)
        signal = apo::e2e::KillAfter{"created rocket into new scene", 0, GetParam().signal};
    const auto run = apo::e2e::RunProcess(
        APOAPSIS_BIN,
        {"--headless", "--data-dir", (dir / "data").string(), "--frames",
         std::to_string(GetParam().frames), "--script", script.string(), "--design",
         std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"},
        options, signal);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("created rocket into new scene"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the run ends; the flight is saved"), std::string::npos) << run.err;

    apo::json::Json save = SavedFlight();
    ASSERT_TRUE(save.is_object()) << "no saved flight";
    const int mainVessel = apo::json::GetInt(save, "mainVesselId", -1);
    EXPECT_GE(mainVessel, 0);
    ASSERT_TRUE(save["vessels"].is_array());
    EXPECT_EQ(save["vessels"].size(), 1u);
    const double savedAt = apo::json::GetDouble(save, "globalTime", -1);
    EXPECT_GE(savedAt, 0);
    EXPECT_LT(savedAt, 10) << "that is the automatic save, not the one at the end";

    // Started again in the flight scene (not from Build), the game resumes that flight: the
    // same craft, its clock going on from the saved time for the 40 frames of 1/60 s this run
    // lasts (and saved again as this run ends).
    const int resumedFrames = 40;
    const auto resumed =
        apo::e2e::RunProcess(APOAPSIS_BIN,
                             {"--headless", "--data-dir", (dir / "data").string(), "--frames",
                              std::to_string(resumedFrames), "--scene", "Game"},
                             options);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.err.find("no rocket to launch and no saved flight"), std::string::npos)
        << resumed.err;
    apo::json::Json again = SavedFlight();
    ASSERT_TRUE(again.is_object()) << "the resumed flight was not saved at the end";
    EXPECT_EQ(apo::json::GetInt(again, "mainVesselId", -2), mainVessel);
    ASSERT_TRUE(again["vessels"].is_array());
    EXPECT_EQ(again["vessels"].size(), 1u);
    // Within three frames: the scene loads during the first frame.
    EXPECT_NEAR(apo::json::GetDouble(again, "globalTime", -1), savedAt + resumedFrames / 60.0,
                3 / 60.0);
}

INSTANTIATE_TEST_SUITE_P(RunEnds, WindowClose,
                         ::testing::Values(RunEnd{"SIGTERM", SIGTERM, 100000},
                                           RunEnd{"SIGINT", SIGINT, 100000},
                                           RunEnd{"frames", 0, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
