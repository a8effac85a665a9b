// A flight ended by the system (the window closed, the session ending: SIGTERM or SIGINT, which
// reach the game as the same quit event) is saved at that moment, as leaving through the menu
// saves it, and the next start resumes it.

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

struct WindowClose : ::testing::TestWithParam<int> {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-close-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(WindowClose, TheFlightIsSavedAtThatMoment) {
    // Launch the stock orbiter from the Build scene (the launch button at the bottom right).
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "10 down 1 660 62\n12 up 1 660 62\n";
    apo::e2e::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.timeoutSeconds = 120;
    const auto run = apo::e2e::RunProcess(
        APOAPSIS_BIN,
        {"--headless", "--data-dir", (dir / "data").string(), "--frames", "100000", "--script",
         script.string(), "--design", std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"},
        // Sent once the rocket stands on the pad. The first automatic save comes 10 s of game
        // time after the start; the signal arrives at once, well before that.
        options, apo::e2e::KillAfter{"created rocket into new scene", 0, GetParam()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("the window was closed; the flight is saved"), std::string::npos)
        << run.err;

    auto store = apo::prefs::PreferenceStore::Open((dir / "data" / "preferences.db").string());
    ASSERT_TRUE(store);
    const auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
    ASSERT_TRUE(save && save->is_object()) << "no saved flight";
    EXPECT_GE(apo::json::GetInt(*save, "mainVesselId", -1), 0);
    ASSERT_TRUE((*save)["vessels"].is_array());
    EXPECT_EQ((*save)["vessels"].size(), 1u);
    const double savedAt = apo::json::GetDouble(*save, "globalTime", -1);
    EXPECT_GE(savedAt, 0);
    EXPECT_LT(savedAt, 10) << "that is the automatic save, not the one at closing";

    // Started again in the flight scene (not from Build), the game resumes that flight.
    const auto resumed = apo::e2e::RunProcess(
        APOAPSIS_BIN,
        {"--headless", "--data-dir", (dir / "data").string(), "--frames", "40", "--scene", "Game"},
        options);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.err.find("no rocket to launch and no saved flight"), std::string::npos)
        << resumed.err;
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, WindowClose, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
