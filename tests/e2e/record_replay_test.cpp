// A run recorded with --record replays with --script to the same pictures: the Build scene
// edited by touches and the wheel, a launch, and a minute of flight with keys and zoom.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/run_process.h"

namespace {

namespace fs = std::filesystem;

struct RecordReplay : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("apoapsis-record-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    apo::e2e::ProcessResult Game(const std::vector<std::string>& args) {
        apo::e2e::ProcessOptions options;
        // The video and font libraries keep allocations until exit.
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options.env["SDL_VIDEODRIVER"] = "offscreen";
        options.timeoutSeconds = 600;
        return apo::e2e::RunProcess(APOAPSIS_BIN, args, options);
    }
};

// Portrait pixels, origin bottom-left. The player pans and zooms the Build view, drags a pod out
// of the picker, launches (accepting any warning), sets the throttle, stages, steers, and zooms
// the flight view in and out again.
constexpr const char* kPlayer =
    "10 down 4 360 500\n12 move 4 330 520\n14 move 4 300 540\n16 up 4\n"
    "20 wheel 1\n24 wheel -0.5\n"
    "30 down 9 65 1055\n32 move 9 100 900\n36 move 9 150 700\n44 up 9 150 700\n"
    "60 down 4 660 62\n62 up 4 660 62\n70 key return down\n71 key return up\n"
    "100 key z down\n101 key z up\n200 key space down\n201 key space up\n"
    "400 key a down\n430 key a up\n1500 wheel 2\n3000 wheel -1.25\n";
constexpr long long kFrames = 3700;  // a minute of flight after the launch
const long long kShots[] = {50, 1000, 3700};

TEST_F(RecordReplay, ARecordedRunReplaysToByteIdenticalPictures) {
    std::ofstream(Path("player.txt")) << kPlayer;
    auto run = [&](const std::string& name, const std::string& script, bool record) {
        std::vector<std::string> args = {
            "--headless",
            "--data-dir",
            Path(name + "-data"),
            "--design",
            std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json",
            "--frames",
            std::to_string(kFrames),
            "--script",
            script};
        if (record) args.insert(args.end(), {"--record", Path("recorded.txt")});
        for (long long frame : kShots)
            args.insert(args.end(),
                        {"--screenshot", std::to_string(frame) + ":" +
                                             Path(name + std::to_string(frame) + ".png")});
        return Game(args);
    };

    const auto original = run("original", Path("player.txt"), true);
    ASSERT_EQ(original.exitCode, 0) << original.err;
    const std::string recorded = Read(Path("recorded.txt"));
    // Script fingers 4 and 9 are recorded as 0 and 1, lifts with where they happened.
    for (const char* line :
         {"# input recorded by apoapsis", "\n30 down 1 65 1055\n", "\n16 up 0 300 540\n",
          "\n24 wheel -0.5\n", "\n200 key space down\n", "\n3000 wheel -1.25\n"})
        EXPECT_NE(recorded.find(line), std::string::npos) << line << " in\n" << recorded;

    const auto replay = run("replay", Path("recorded.txt"), false);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    std::string previous;
    for (long long frame : kShots) {
        const std::string a = Read(Path("original" + std::to_string(frame) + ".png"));
        const std::string b = Read(Path("replay" + std::to_string(frame) + ".png"));
        ASSERT_GT(a.size(), 1000u) << frame;
        EXPECT_TRUE(a == b) << "frame " << frame << " differs in the replay";
        EXPECT_FALSE(a == previous) << "frame " << frame << " shows nothing new";
        previous = a;
    }
}

}  // namespace
