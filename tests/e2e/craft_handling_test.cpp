// Craft handling through the real game binary: the stock rover's wheels switch on from taps and
// drive it east from the pad under the turn key; a capsule standing on the pad is recovered
// through its button and the summary's "complete", which ends the flight with nothing to resume.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "texts/message_table.h"

namespace {

namespace fs = std::filesystem;

struct CraftHandling : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-craft-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Opens the design in Build, launches it (the launch button, then Enter for any warning) and
    // plays the script, on the portrait 720 x 1280 screen.
    apo::e2e::ProcessResult Play(const std::string& design, const std::string& script, int frames) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << "3 down 1 660 62\n5 up 1 660 62\n12 key return down\n"
                               "13 key return up\n"
                            << script;
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.timeoutSeconds = 120;
        return apo::e2e::RunProcess(
            APOAPSIS_BIN,
            {"--headless", "--data-dir", (dir / "data").string(), "--design",
             std::string(APOAPSIS_CONTENT_DIR) + "/designs/" + design, "--frames",
             std::to_string(frames), "--script", file.string()},
            options);
    }
    apo::json::Json SavedFlight() {
        auto store = apo::prefs::PreferenceStore::Open(
            (dir / "data" / apo::prefs::PreferenceStore::kFileName).string());
        if (!store) return {};
        auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
        return save ? *save : apo::json::Json();
    }
};

TEST_F(CraftHandling, TheRoverDrivesEastOnItsWheels) {
    // Both wheels tapped on, the right turn key held for 4 s, then the menu's exit (which saves).
    const auto run = Play("rover.json",
                          "40 down 1 295 587\n42 up 1 295 587\n50 down 1 440 587\n52 up 1 440 587\n"
                          "60 key d down\n300 down 1 360 1225\n302 up 1 360 1225\n"
                          "306 down 1 360 980\n308 up 1 360 980\n",
                          320);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto& zh = apo::texts::MessageTable::Of(apo::texts::Language::Chinese);
    EXPECT_NE(run.err.find("message: " + std::string(zh.Get("wheel.on"))), std::string::npos)
        << run.err;
    const apo::json::Json save = SavedFlight();
    ASSERT_TRUE(save.contains("vessels") && !save["vessels"].empty()) << save.dump();
    // The pad is 450 m west of the top of the Earth; the rover left it eastwards.
    const double x = save["vessels"][0]["globalPosition"]["x"].get<double>();
    EXPECT_GT(x, -450.0 + 12) << save["vessels"][0].dump();
    std::cout << "rover at x = " << x << " m after 4 s\n";
}

TEST_F(CraftHandling, RecoveringTheCapsuleOnThePadEndsTheFlight) {
    // The recover button under the readout, then the summary's "complete" button.
    const auto run =
        Play("hopper.json",
             "40 down 1 600 880\n42 up 1 600 880\n60 down 1 470 310\n62 up 1 470 310\n", 110);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("scene MainMenu started (last scene Game)"), std::string::npos)
        << run.err;
    const apo::json::Json save = SavedFlight();
    EXPECT_EQ(apo::json::GetInt(save, "mainVesselId", 0), -1) << save.dump();
}

}  // namespace
