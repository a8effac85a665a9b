// The game binary as a user or a script runs it: options, headless pictures, scripted input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_process.h"
#include "platform/prefs/prefs.h"

namespace apo::e2e {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory of its own and the helpers to run the game against it. The
// process id and test name in the path keep tests that run in parallel from sharing files.
class ApoapsisBinary : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("apo-e2e-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory left by a killed run is cleared before the new
        // one is made.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The offscreen driver keeps runs without --headless from needing a display, which matters for
    // the option tests that leave that flag out.
    ProcessResult Game(std::vector<std::string> args) {
        return RunProcess(APOAPSIS_BIN, args, {{{"SDL_VIDEODRIVER", "offscreen"}}, "", "", 120});
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as an empty string, so callers check the size before they
    // trust a comparison of two pictures.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the game is started.
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    fs::path dir_;
};

TEST_F(ApoapsisBinary, HelpListsEveryOption) {
    const ProcessResult r = Game({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--headless", "--data-dir", "--frames", "--script", "--screenshot",
                               "--scene", "--content-dir", "--help", "--window", "--record"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(ApoapsisBinary, BadOptionsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case pairs a command line with a fragment of the expected message. Picture 20 of a
    // 10-frame run would never be drawn, so it is refused up front. A width of
    // 99999999999999999999 does not fit in 64 bits and must be refused as malformed, not wrapped
    // into range, whereas 100000 is readable and gets the range message.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames"}, "needs a value"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--screenshot", "12"}, "FRAME:PNG"},
        {{"--screenshot", ":x.png"}, "FRAME:PNG"},
        {{"--screenshot", "5:"}, "FRAME:PNG"},
        {{"--frames", "10", "--screenshot", "20:x.png"}, "after the last frame"},
        {{"--window", "1280"}, "WIDTHxHEIGHT"},
        {{"--window", "1280x"}, "WIDTHxHEIGHT"},
        {{"--window", "x720"}, "WIDTHxHEIGHT"},
        {{"--window", "-1280x720"}, "WIDTHxHEIGHT"},
        {{"--window", "1280x720x3"}, "WIDTHxHEIGHT"},
        {{"--window", "0x0"}, "WIDTHxHEIGHT"},
        {{"--window", "100000x720"}, "from 160 to 16384"},
        {{"--window", "99999999999999999999x720"}, "WIDTHxHEIGHT"},
        {{"--record", "/nonexistent-dir/record.txt", "--headless", "--frames", "1"},
         "cannot write the input record"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Game(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(ApoapsisBinary, UnknownSceneIsRefusedWithTheListOfScenes) {
    const ProcessResult r =
        Game({"--headless", "--data-dir", Path("data"), "--frames", "2", "--scene", "Orbit"});
    // Status 2 is the same as for a bad option: the request was wrong, as opposed to a run that
    // failed.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no scene named 'Orbit'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MainMenu"), std::string::npos) << r.err;
}

TEST_F(ApoapsisBinary, HeadlessRunsGiveIdenticalPicturesAndKeepPreferences) {
    std::string pictures[2];
    for (int run = 0; run < 2; ++run) {
        const std::string png = Path("shot" + std::to_string(run) + ".png");
        // Each run gets a fresh data directory, so preferences saved by the first cannot change
        // what the second draws.
        const ProcessResult r =
            Game({"--headless", "--data-dir", Path("data" + std::to_string(run)), "--frames", "30",
                  "--screenshot", "30:" + png, "--screenshot", "3:" + Path("early.png"), "--scene",
                  "Test"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        pictures[run] = Read(png);
        EXPECT_TRUE(fs::exists(Path("data" + std::to_string(run)) + "/" +
                               apo::prefs::PreferenceStore::kFileName));
    }
    // Two missing files would compare equal as empty strings; this stops the test first, and also
    // keeps substr below within bounds.
    ASSERT_GT(pictures[0].size(), 1000u);
    EXPECT_EQ(pictures[0].substr(1, 3), "PNG");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files to the log.
    EXPECT_TRUE(pictures[0] == pictures[1]) << "two runs with the same inputs drew differently";
    // Without this, a scene that never changes would satisfy the comparison above.
    EXPECT_FALSE(Read(Path("early.png")) == pictures[0]) << "frame 3 and frame 30 look the same";
}

// The width and height a PNG file says it has (from its header).
std::pair<int, int> PngSize(const std::string& png) {
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, so the width is at 16 and the height at 20, ending at byte 24.
    if (png.size() < 24) return {0, 0};
    auto word = [&](std::size_t at) {
        int v = 0;
        // The bytes are big-endian. The cast matters where char is signed: 720 is stored as 2,
        // 208, and 2 * 256 + 208 = 720, but 208 read as -48 would give 464.
        for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

TEST_F(ApoapsisBinary, WindowSizeSetsThePictureSize) {
    struct Case {
        const char* window;
        std::pair<int, int> size;
    };
    // No option means the default portrait size, a capital X is accepted as separator, and 160 is
    // the smallest side allowed.
    for (const Case& c : {Case{nullptr, {720, 1280}}, Case{"1280x720", {1280, 720}},
                          Case{"2340X1080", {2340, 1080}}, Case{"160x160", {160, 160}}}) {
        // The cases share one path, but every expected size differs from the one before, so a
        // leftover picture cannot pass.
        const std::string png = Path("size.png");
        std::vector<std::string> args = {"--headless", "--data-dir", Path("data"),
                                         "--frames",   "3",          "--screenshot",
                                         "3:" + png,   "--scene",    "Build"};
        if (c.window != nullptr) args.insert(args.end(), {"--window", c.window});
        const ProcessResult r = Game(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(PngSize(Read(png)), c.size) << (c.window ? c.window : "default");
    }
}

TEST_F(ApoapsisBinary, ScriptedTouchShowsInThePicture) {
    // The finger lifts at frame 12, after the run's last frame, so it is still down when frame 10
    // is saved.
    Write("touch.txt",
          "# one finger held down from frame 2\n"
          "2 down 7 360 300\n"
          "8 move 7 400 320\n"
          "12 up 7\n");
    const std::string with = Path("with.png"), without = Path("without.png");
    ProcessResult r = Game({"--headless", "--data-dir", Path("d1"), "--frames", "10", "--script",
                            Path("touch.txt"), "--screenshot", "10:" + with, "--scene", "Test"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Same run without the script, so the touch is the only input that differs.
    r = Game({"--headless", "--data-dir", Path("d2"), "--frames", "10", "--screenshot",
              "10:" + without, "--scene", "Test"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Read(with) == Read(without));
}

TEST_F(ApoapsisBinary, BadScriptIsRefusedWithItsLineNumber) {
    Write("bad.txt", "1 down 0 10 10\n2 hover 0 10 10\n3 up 0\n4 key space sideways\n");
    const ProcessResult r = Game(
        {"--headless", "--data-dir", Path("data"), "--frames", "5", "--script", Path("bad.txt")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("bad.txt:2: unknown event 'hover'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.txt:4:"), std::string::npos) << r.err;
}

TEST_F(ApoapsisBinary, UnwritableScreenshotIsReportedAsFailure) {
    const ProcessResult r =
        Game({"--headless", "--data-dir", Path("data"), "--frames", "2", "--screenshot",
              "2:" + Path("no/such/dir/x.png"), "--scene", "Test"});
    // The options were valid and the run itself failed, hence 1 and not 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot save frame 2"), std::string::npos) << r.err;
}

// Calls RunProcess directly because Game would set the offscreen driver and hide the conflict
// being tested.
TEST_F(ApoapsisBinary, DefaultSceneRunsHeadlessWhateverVideoDriverTheShellAsksFor) {
    // --headless must not try a desktop driver even when the environment names one.
    const ProcessResult r =
        RunProcess(APOAPSIS_BIN,
                   {"--headless", "--data-dir", Path("data"), "--frames", "20", "--screenshot",
                    "20:" + Path("menu.png")},
                   {{{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":99"}}, "", "", 120});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(Read(Path("menu.png")).size(), 1000u);
}

}  // namespace
}  // namespace apo::e2e
