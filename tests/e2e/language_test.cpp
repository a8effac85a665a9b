// The game's language as a player meets it: the device's language on first start, the main
// menu's language button kept for the next start, and translation files read beside a broken one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/run_process.h"
#include "platform/json/json.h"

namespace apo::e2e {
namespace {

namespace fs = std::filesystem;

class Language : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("apo-e2e-lang-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The main menu after five frames, on a device speaking `locale`.
    ProcessResult Menu(const std::string& data, const std::string& locale, const std::string& png,
                       const std::string& window = "720x1280", const std::string& script = "") {
        std::vector<std::string> args = {"--headless", "--data-dir",   Path(data),
                                         "--frames",   "12",           "--window",
                                         window,       "--screenshot", "12:" + Path(png)};
        if (!script.empty()) {
            std::ofstream(Path("script.txt")) << script;
            args.push_back("--script");
            args.push_back(Path("script.txt"));
        }
        return RunProcess(APOAPSIS_BIN, args,
                          {{{"SDL_VIDEODRIVER", "offscreen"}, {"LC_ALL", locale}}, "", "", 120});
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir_;
};

TEST_F(Language, AnEnglishDeviceGetsEnglishAndTheEnglishTableIsWritten) {
    for (const std::string window : {"720x1280", "1280x720"}) {
        const auto en = Menu("en" + window, "en_US.UTF-8", "en" + window + ".png", window);
        const auto zh = Menu("zh" + window, "zh_CN.UTF-8", "zh" + window + ".png", window);
        ASSERT_EQ(en.exitCode, 0) << en.err;
        ASSERT_EQ(zh.exitCode, 0) << zh.err;
        EXPECT_NE(Read(Path("en" + window + ".png")), Read(Path("zh" + window + ".png")));
        EXPECT_NE(en.err.find("Stored to"), std::string::npos) << en.err;
    }
    const auto table = json::Parse(Read(Path("en720x1280/Translations/English.trans")));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 17u);
    EXPECT_EQ(json::GetString(*table, "Sharing_No_Connection", ""), "No connection");
}

TEST_F(Language, TheMenuButtonSwitchesAndTheChoiceOutlivesTheRun) {
    // The language button is the last cell of the settings grid on the portrait screen.
    const std::string tap = "4 down 1 530 210\n6 up 1 530 210\n";
    ASSERT_EQ(Menu("chosen", "zh_CN.UTF-8", "switched.png", "720x1280", tap).exitCode, 0);
    ASSERT_EQ(Menu("chosen", "zh_CN.UTF-8", "next.png").exitCode, 0);
    ASSERT_EQ(Menu("fresh", "en_US.UTF-8", "english.png").exitCode, 0);
    // The same picture as an English device's, both right after the tap and at the next start.
    EXPECT_EQ(Read(Path("switched.png")), Read(Path("english.png")));
    EXPECT_EQ(Read(Path("next.png")), Read(Path("english.png")));
}

TEST_F(Language, ABrokenTranslationFileBesideAGoodOneIsSkipped) {
    fs::create_directories(dir_ / "data" / "Translations");
    std::ofstream(dir_ / "data" / "Translations" / "English.trans")
        << R"({"Sharing_No_Connection": "Offline"})";
    std::ofstream(dir_ / "data" / "Translations" / "Chinese.trans") << "{ broken";
    std::ofstream(dir_ / "data" / "Translations" / "..trans") << "{}";
    const auto run = Menu("data", "zh_CN.UTF-8", "menu.png");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Chinese.trans skipped"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(Path("menu.png")));
    // Nothing was overwritten: the good file is as it was.
    EXPECT_EQ(Read(Path("data/Translations/English.trans")),
              R"({"Sharing_No_Connection": "Offline"})");
}

}  // namespace
}  // namespace apo::e2e
