/*
 * Checks how the device language is chosen, which addresses may be opened, and how a headless
 * window opens, quits and reports its end. Application::Open gives either a window or null with an
 * error text, so the tests look at the pointer before using it. A quit can come from the game,
 * from a signal seen while pumping events, or from EndRun, and all of them meet in QuitRequested.
 * The language tests change process-wide environment variables and put them back afterwards.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/app/application.h"

// libdbus keeps one allocation for the life of the process when a desktop session is around.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name and ignores leaks whose stack matches the pattern;
    // other leaks are still reported.
    return "leak:libdbus-1.so\n";
}

namespace apo::app {
namespace {

TEST(DeviceLanguage, TwoLettersFromTheLocale) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The leading letters count, in lower case: "ZH_tw" gives "zh", and "fil_PH" keeps all three.
    // C, POSIX, an empty string, a single letter and digits name no language and fall back to
    // "en".
    const Case cases[] = {
        {"zh_CN.UTF-8", "zh"}, {"en_US.UTF-8", "en"}, {"de", "de"}, {"C", "en"},
        {"POSIX", "en"},       {"C.UTF-8", "en"},     {"", "en"},   {"ZH_tw", "zh"},
        {"x", "en"},           {"fil_PH", "fil"},     {"123", "en"}};
    for (const Case& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
}

TEST(DeviceLanguage, LcAllWinsOverLang) {
    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    // A later setenv may invalidate what getenv returned, so the values are copied. After that the
    // saved pointers only tell whether a variable was set.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                 saved[2] ? saved[2] : ""};
    setenv("LANG", "en_GB.UTF-8", 1);
    // Cleared so that a value from the tester's own environment cannot decide either result.
    unsetenv("LC_MESSAGES");
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(DeviceLanguage(), "zh");
    unsetenv("LC_ALL");
    EXPECT_EQ(DeviceLanguage(), "en");
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        // Unset and empty are different states, so a variable that was absent is removed again
        // instead of being set to "".
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(IsOpenableUrl("https://example.org/privacy"));
    EXPECT_TRUE(IsOpenableUrl("HTTP://example.org"));
    // The scheme must stand at the very start, so even a leading dash refuses an https address. A
    // good scheme is not enough either: an empty rest, a space or a line break is refused as well.
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "https://",
                             "https://a b",
                             "-https://x",
                             "mailto:a@b.c",
                             "ftp://x",
                             "https://x\n--flag",
                             ""};
    for (const char* url : refused) EXPECT_FALSE(IsOpenableUrl(url)) << url;
}

TEST(Application, HeadlessWindowIsPortraitAndOnlyLogsUrls) {
    Application::Options options;
    options.headless = true;
    std::string error;
    auto app = Application::Open(options, &error);
    ASSERT_NE(app, nullptr) << error;
    EXPECT_EQ(app->ScreenWidth(), 720);
    EXPECT_EQ(app->ScreenHeight(), 1280);
    EXPECT_EQ(app->GetOrientation(), Application::Orientation::Portrait);
    EXPECT_TRUE(app->OpenUrl("https://example.org"));
    EXPECT_FALSE(app->OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(app->QuitRequested());
    app->Quit();
    EXPECT_TRUE(app->QuitRequested());
}

// The scene is told once of an end it did not choose (to keep the running flight), whichever
// way the run ends; never when the game's own quit ended it first.
TEST(Application, AnEndFromOutsideIsToldOnce) {
    // Signal arrives through the event pump, RunOver calls EndRun directly, and Game is the game's
    // own Quit.
    enum class End { Signal, RunOver, Game };
    struct Case {
        const char* name;
        std::vector<End> ends;
        // Expected number of onQuitRequested calls after all ends of the row.
        int told;
    };
    const Case cases[] = {
        {"SIGTERM", {End::Signal}, 1},
        {"frame count reached", {End::RunOver}, 1},
        {"SIGTERM, then the run is over", {End::Signal, End::RunOver}, 1},
        {"the run is over twice", {End::RunOver, End::RunOver}, 1},
        {"the game quits, then the run is over", {End::Game, End::RunOver}, 0},
        {"the game quits, then SIGTERM", {End::Game, End::Signal}, 0},
    };
    for (const Case& c : cases) {
        Application::Options options;
        options.headless = true;
        std::string error;
        // Each row opens its own window, so a quit requested in one row cannot count in the next.
        auto app = Application::Open(options, &error);
        ASSERT_NE(app, nullptr) << error;
        int told = 0;
        app->onQuitRequested = [&] { ++told; };
        for (End end : c.ends) {
            if (end == End::Signal) {
                // As a desktop session ends: the signal reaches the game as the quit event.
                std::raise(SIGTERM);
                // raise returns only after the handler has run, so the pump has to come second.
                // The process survives the raise because SIGTERM is handled by then; its default
                // action would end the whole test run.
                app->PumpEvents(nullptr);
            } else if (end == End::RunOver) {
                app->EndRun();
            } else {
                app->Quit();
            }
            // Checked after every end, so in rows with two ends the first alone must already set
            // the request.
            EXPECT_TRUE(app->QuitRequested()) << c.name;
        }
        EXPECT_EQ(told, c.told) << c.name;
    }
}

TEST(Application, UnusableWindowSizeIsAClearError) {
    Application::Options options;
    options.headless = true;
    // Only the width is spoiled and the height keeps its default: one bad side is enough to refuse
    // the window.
    options.width = 0;
    std::string error;
    EXPECT_EQ(Application::Open(options, &error), nullptr);
    EXPECT_NE(error.find("not usable"), std::string::npos);
}

}  // namespace
}  // namespace apo::app
