// Named designs survive the game being killed at any moment: the real game saves a design every
// few frames and is killed with SIGKILL at a random time; every restart finds the store
// readable, no design it had before lost and every design whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "design/build_save.h"
#include "e2e/run_process.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

TEST(SaveCrash, KilledWhileSavingDesignsLosesNothing) {
    const fs::path dir =
        fs::temp_directory_path() / ("apoapsis-save-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string designFile = std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json";
    std::string error;
    auto design = apo::design::BuildSave::Parse(
        *apo::design::BuildSave::ReadFile(designFile, &error), &error);
    ASSERT_TRUE(design) << error;
    // A save every 12 frames: the save button, a name, return.
    {
        std::ofstream script(dir / "script.txt");
        for (int n = 0, f = 5; n < 400; ++n, f += 12)
            script << f << " down 0 365 1220\n"
                   << f + 1 << " up 0\n"
                   << f + 4 << " text k" << n << "\n"
                   << f + 6 << " key return down\n"
                   << f + 7 << " key return up\n";
    }
    std::mt19937 random(16);
    std::uniform_real_distribution<double> when(1.5, 3.5);
    std::size_t before = 0;
    int killed = 0;
    constexpr int kRuns = 8;
    for (int run = 0; run < kRuns; ++run) {
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.timeoutSeconds = when(random);
        const auto r = apo::e2e::RunProcess(
            APOAPSIS_BIN,
            {"--headless", "--data-dir", (dir / "data").string(), "--scene", "Build", "--design",
             designFile, "--frames", "5000", "--script", (dir / "script.txt").string()},
            options);
        if (r.timedOut) ++killed;
        auto store = apo::prefs::PreferenceStore::Open((dir / "data/preferences.db").string());
        ASSERT_TRUE(store) << "run " << run;
        const std::string text = store->GetString("BuildQuicksaves", "");
        auto list = apo::design::BuildQuicksaves::Parse(text, &error);
        ASSERT_TRUE(list) << "run " << run << ": " << error;
        EXPECT_EQ(list->skipped, 0) << "run " << run;
        EXPECT_GE(list->buildSaves.size(), before) << "run " << run;
        for (const auto& save : list->buildSaves)
            EXPECT_EQ(save.parts.size(), design->parts.size()) << save.saveName;
        before = list->buildSaves.size();
        EXPECT_FALSE(store->HasKey("BuildQuicksaves.unreadable")) << "run " << run;
    }
    for (const auto& entry : fs::directory_iterator(dir / "data"))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos)
            << entry.path();
    EXPECT_GT(before, std::size_t(kRuns));  // every run saved something
    EXPECT_EQ(killed, kRuns);
    std::cout << "save crash: " << killed << " kills, " << before << " designs kept" << std::endl;
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
