// The game's --layout-report through the real binary: the main menu at the phone sizes reports
// no fault, and on a window far smaller than any phone it names the texts that leave the screen.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/run_process.h"

namespace apo::e2e {
namespace {

namespace fs = std::filesystem;

class LayoutReport : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("apo-e2e-layout-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    ProcessResult Menu(const std::string& window, const std::string& locale) {
        return RunProcess(
            APOAPSIS_BIN,
            {"--headless", "--data-dir", (dir_ / window).string(), "--frames", "6", "--window",
             window, "--layout-report", "--screenshot", "6:" + (dir_ / (window + ".png")).string()},
            {{{"SDL_VIDEODRIVER", "offscreen"}, {"LC_ALL", locale}}, "", "", 120});
    }
    fs::path dir_;
};

TEST_F(LayoutReport, PhoneScreensAreCleanAndATinyWindowIsNot) {
    struct Case {
        const char* window;
        const char* locale;
    };
    for (const Case& c : {Case{"720x1280", "zh_CN.UTF-8"}, Case{"2340x1080", "en_US.UTF-8"}}) {
        const auto r = Menu(c.window, c.locale);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("layout: frame 6: 0 faults"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(dir_ / (std::string(c.window) + ".png")));
    }
    // The menu's buttons keep their phone size: on 200 pixels most of each caption is off.
    const auto tiny = Menu("200x400", "en_US.UTF-8");
    ASSERT_EQ(tiny.exitCode, 0) << tiny.err;
    EXPECT_EQ(tiny.out.find("layout: frame 6: 0 faults"), std::string::npos) << tiny.out;
    EXPECT_NE(tiny.out.find("layout: frame 6: "), std::string::npos) << tiny.out;
    EXPECT_NE(tiny.out.find("leaves the screen by"), std::string::npos) << tiny.out;
}

}  // namespace
}  // namespace apo::e2e
