// A saved flight through the real game when part of the content is gone (an update that lost a
// parts file, a removed mod): the flight resumes without those parts, the player is told, the save
// written on leaving keeps their records byte for byte, and the game with its whole content
// resumes the flight with every part back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_process.h"
#include "platform/json/json.h"
#include "platform/prefs/prefs.h"
#include "texts/message_table.h"

namespace {

namespace fs = std::filesystem;

struct MissingContent : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("apoapsis-missing-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // The content without its landing parts (the parachute among them).
        fs::copy(APOAPSIS_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
        fs::remove(dir / "content" / "parts" / "50_landing.json");
    }
    void TearDown() override { fs::remove_all(dir); }

    apo::e2e::ProcessResult Play(const std::string& script, int frames,
                                 std::vector<std::string> extra = {}) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        apo::e2e::ProcessOptions options;
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        std::vector<std::string> args{"--headless", "--data-dir",           (dir / "data").string(),
                                      "--frames",   std::to_string(frames), "--script",
                                      file.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return apo::e2e::RunProcess(APOAPSIS_BIN, args, options);
    }

    // The parts of the saved main vessel, each record as text.
    std::vector<std::string> SavedParts() const {
        auto store = apo::prefs::PreferenceStore::Open(
            (dir / "data" / apo::prefs::PreferenceStore::kFileName).string());
        if (!store) return {};
        auto save = apo::json::Parse(store->GetString("PersistantGameSave", ""));
        if (!save || !(*save)["vessels"].is_array() || (*save)["vessels"].empty()) return {};
        std::vector<std::string> out;
        for (const auto& p : (*save)["vessels"][0]["parts"]) out.push_back(p.dump());
        return out;
    }
};

// Menu: resume; then leave the flight, which saves it.
constexpr const char* kResumeAndLeave =
    "10 down 1 360 832\n12 up 1 360 832\n40 key escape down\n41 key escape up\n";

TEST_F(MissingContent, PartsTheContentLacksAreKeptAndComeBackWithIt) {
    // Launch the stock hopper (it carries parachutes) and leave the flight: saved.
    const auto launch = Play(
        "50 down 1 660 62\n52 up 1 660 62\n60 key return down\n61 key return up\n"
        "80 key escape down\n81 key escape up\n",
        100, {"--design", std::string(APOAPSIS_CONTENT_DIR) + "/designs/hopper.json"});
    ASSERT_EQ(launch.exitCode, 0) << launch.err;
    const std::vector<std::string> full = SavedParts();
    ASSERT_GE(full.size(), 4u) << launch.err;
    std::vector<std::string> parachutes;
    for (const auto& p : full)
        if (p.find("\"Parachute\"") != std::string::npos) parachutes.push_back(p);
    ASSERT_FALSE(parachutes.empty());
    const std::size_t n = parachutes.size();

    const auto lacking = Play(kResumeAndLeave, 60, {"--content-dir", (dir / "content").string()});
    ASSERT_EQ(lacking.exitCode, 0) << lacking.err;
    const auto& zh = apo::texts::MessageTable::Of(apo::texts::Language::Chinese);
    const std::string notLoaded = zh.Format(
        "kept.notLoaded", {zh.Format(n == 1 ? "kept.part" : "kept.parts", {std::to_string(n)})});
    const std::string firstLine = notLoaded.substr(0, notLoaded.find('\n'));
    EXPECT_NE(lacking.err.find(firstLine + " (Parachute)"), std::string::npos) << lacking.err;
    const std::vector<std::string> kept = SavedParts();
    EXPECT_EQ(kept.size(), full.size());
    for (const auto& parachute : parachutes)
        EXPECT_EQ(std::count(kept.begin(), kept.end(), parachute),
                  std::count(parachutes.begin(), parachutes.end(), parachute))
            << "kept byte for byte";

    const auto whole = Play(kResumeAndLeave, 60);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err.find(firstLine.substr(0, firstLine.find(':'))), std::string::npos)
        << whole.err;
    const std::vector<std::string> back = SavedParts();
    EXPECT_EQ(back.size(), full.size());
    // Written by the game itself again, so its own values, not the kept text.
    EXPECT_EQ(std::count_if(back.begin(), back.end(),
                            [](const std::string& p) {
                                return p.find("\"Parachute\"") != std::string::npos;
                            }),
              std::ptrdiff_t(n));
}

}  // namespace
