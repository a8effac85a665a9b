// The on-screen keyboard through the touch router: taps on keys type, caps and backspace work,
// the cursor blinks at the end of the field, the empty name gives the caller's replacement, the
// physical keyboard's text types the same, and names are capped and cleaned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "ui/input_controller.h"
#include "ui/touch_keyboard.h"

namespace apo::game {
namespace {

using Phase = input::Touch::Phase;

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        InputController::BoxCollider launch;
        launch.name = "Launch Button";
        launch.anchor = {0.5f, 0};
        launch.offset = {0, 50};
        launch.size = {100, 100};
        launch.onClick = [this] { ++launches; };
        router.uIColliders = {{"Scene", {launch}}};
        keyboard.Attach(router);
    }
    // The centre of a key on the 720 x 1280 screen.
    Vec2 KeyAt(const std::string& name) {
        for (auto* key : keyboard.GetAllKeys())
            if (key->name == name) {
                Vec2 min, size;
                InputController::ColliderRect(*key, router.screenSize, router.uiScale, min, size);
                return min + size * 0.5f;
            }
        ADD_FAILURE() << "no key " << name;
        return {};
    }
    void Tap(Vec2 at) {
        input::Touch t;
        t.fingerId = 0;
        t.position = at;
        t.phase = Phase::Began;
        router.ProcessFrame({t}, now, 0);
        now += 1.0 / 60;
        t.phase = Phase::Ended;
        router.ProcessFrame({t}, now, 0);
        now += 1.0 / 60;
    }
    void TapKey(const std::string& name) { Tap(KeyAt(name)); }

    InputController router;
    TouchKeyboard keyboard;
    std::string name;
    int launches = 0;
    double now = 10;
};

TEST_F(Keyboard, TapsTypeANameWithCapsAndBackspace) {
    TouchKeyboard::main = &keyboard;
    keyboard.OpenKeyboard(&name);
    ASSERT_TRUE(keyboard.Shown());
    TapKey("Caps Key");
    TapKey("Key m");  // caps relabelled it "M"
    TapKey("Caps Key");
    for (const char* k : {"Key o", "Key o", "Key n", "Key x"}) TapKey(k);
    TapKey("Backspace Key");
    TapKey("Space Key");
    TapKey("Key 1");
    EXPECT_EQ(keyboard.GetClean(), "Moon 1");
    EXPECT_EQ(keyboard.GetText("1"), "Moon 1");
    // A tap on the keyboard's background types nothing and reaches nothing underneath.
    Tap({700, 20});
    EXPECT_EQ(keyboard.GetClean(), "Moon 1");
    TapKey("Done Key");
    EXPECT_FALSE(keyboard.Shown());
    EXPECT_EQ(name, "Moon 1") << "closing leaves the clean text in the field";
    // Closed, the keyboard's area lets taps through to the scene's buttons again.
    Tap({360, 50});
    EXPECT_EQ(launches, 1);
    TouchKeyboard::main = nullptr;
}

TEST_F(Keyboard, TheKeyboardCoversButtonsUnderIt) {
    TouchKeyboard::main = &keyboard;
    keyboard.OpenKeyboard(&name);
    Tap({360, 50});  // the launch button lies under the space bar's row
    EXPECT_EQ(launches, 0);
    TouchKeyboard::main = nullptr;
}

TEST_F(Keyboard, CursorBlinksAndEmptyNameGivesTheReplacement) {
    keyboard.OpenKeyboard(&name);
    input::Input in;
    in.BeginFrame();
    keyboard.Frame(in, 3.25);
    EXPECT_EQ(name, "");
    keyboard.Frame(in, 3.75);
    EXPECT_EQ(name, "|");
    EXPECT_EQ(keyboard.GetText("1"), "1");
    keyboard.CloseKeyboard();
    EXPECT_EQ(keyboard.GetText("1"), "1") << "no field";
    // Opening on no field closes instead.
    keyboard.OpenKeyboard(&name);
    keyboard.OpenKeyboard(nullptr);
    EXPECT_FALSE(keyboard.Shown());
}

TEST_F(Keyboard, PhysicalKeyboardTypesTheSameThroughAScript) {
    keyboard.OpenKeyboard(&name);
    std::vector<std::string> errors;
    auto script = input::ScriptedInput::Parse(
        "1 text Mo\n2 text 月球\n3 key backspace down\n4 key backspace up\n5 text on x\n"
        "6 key backspace down\n",
        "typing", &errors);
    ASSERT_TRUE(script) << (errors.empty() ? "" : errors[0]);
    input::Input in;
    for (int frame = 1; frame <= 6; ++frame) {
        script->Feed(frame, in);
        in.BeginFrame();
        keyboard.Frame(in, 0.25);
    }
    // Backspace takes a whole character, never half of one.
    EXPECT_EQ(keyboard.GetClean(), "Mo月on ");
}

TEST(KeyboardText, CleanTextDropsControlsBadUtf8AndTheCursorAndCapsTheLength) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Moon", "Moon"},
        {"a|b|", "ab"},
        {"tab\there\nnew", "tabherenew"},
        {"bad\xff\xfe byte", "bad byte"},
        {"over\xc0\xaflong", "overlong"},        // overlong '/'
        {"sur\xed\xa0\x80rogate", "surrogate"},  // U+D800
        {"cut\xe6\x9c", "cut"},                  // a sequence cut short
        {"月球基地", "月球基地"},
        {"c1\xc2\x85x", "c1x"},  // U+0085, a C1 control
    };
    for (const auto& c : cases) EXPECT_EQ(TouchKeyboard::CleanText(c.in), c.out) << c.in;
    EXPECT_EQ(TouchKeyboard::CleanText(std::string(100, 'a')), std::string(64, 'a'));
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += "月";
    EXPECT_EQ(TouchKeyboard::CleanText(wide).size(), 64u * 3) << "64 characters, not bytes";
    EXPECT_EQ(TouchKeyboard::DropLastCharacter("ab月"), "ab");
    EXPECT_EQ(TouchKeyboard::DropLastCharacter(""), "");
}

TEST_F(Keyboard, TypingStopsAtTheNameLimit) {
    keyboard.OpenKeyboard(&name);
    for (int i = 0; i < 70; ++i) keyboard.OnKey("x");
    EXPECT_EQ(keyboard.GetClean(), std::string(TouchKeyboard::kMaxLength, 'x'));
}

}  // namespace
}  // namespace apo::game
