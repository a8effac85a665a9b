#pragma once
// The on-screen keyboard that names saves. A caller opens it on a string of its own,
//
//     TouchKeyboard::main->OpenKeyboard(&nameText);   // nameText now shows "...|", blinking
//     ...
//     std::string name = TouchKeyboard::main->GetText("1");  // "1" when nothing was typed
//     TouchKeyboard::main->CloseKeyboard();
//
// and draws that string where the name goes: while the keyboard is shown the string holds the
// typed text followed by the blinking cursor "|". Taps reach the keys through the scene's touch
// router (Attach adds the keyboard's area as its first button); on desktop the physical keyboard
// types into it too (the platform's text input, so input methods work) and backspace erases.
//
// Typed text is at most kMaxLength characters (code points) of valid UTF-8 with no control
// characters and no "|"; anything else typed or pasted is dropped. One per scene, reachable as
// TouchKeyboard::main. Pixels: origin bottom-left, y up; key sizes in interface units.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "ui/input_controller.h"

namespace apo::input {
class Input;
}
namespace apo::render {
struct DrawList;
}

namespace apo::game {

class TouchKeyboard : public engine::Behaviour {
  public:
    using Key = InputController::BoxCollider;
    static inline TouchKeyboard* main = nullptr;
    static constexpr std::size_t kMaxLength = 64;
    // The name of the router button that covers the keyboard.
    static constexpr const char* kKeyboardButton = "Keyboard";
    // Interface units: the keyboard's height, from the bottom of the screen.
    static constexpr float kHeight = 580;
    // The scale the keys are drawn and hit at: the interface's, but never more than 55% of a
    // landscape screen's height, so that the menu that names a save fits above the keys.
    static float KeyScale(Vec2 screen, float uiScale) {
        return std::min(uiScale, 0.55f * screen.y / kHeight);
    }

    // Key lists; each key's label is its caption. Keys with an action (caps, backspace, space,
    // done) run it; the others type their caption.
    std::vector<Key> numbers, line1, line2, line3, other;
    std::string* textField = nullptr;
    bool caps = false;

    TouchKeyboard();
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Puts the keyboard's area first among the router's buttons; taps on it come back through
    // InputController::ClickUI as OnKeyboardClick.
    void Attach(InputController& router);

    // Edits *newTextField (its text is kept, cleaned); a null field closes the keyboard instead.
    void OpenKeyboard(std::string* newTextField);
    // Hides; the field keeps the clean text, without the cursor.
    void CloseKeyboard();
    bool Shown() const { return textField != nullptr; }
    void ToggleCaps();
    std::vector<Key*> GetAllKeys();
    void OnKey(std::string_view key);
    void OnBackspace();
    // A tap on the keyboard's area: the key under it, if any, is pressed. True on a key.
    bool OnKeyboardClick(Vec2 clickPosPixel);
    // The typed text, or noneReplacement when the keyboard has no field or nothing was typed.
    std::string GetText(std::string_view noneReplacement) const;
    std::string GetClean() const;
    // "|" during the second half of every second, else "".
    std::string GetTypingMarker() const;

    // Once per frame while shown: the physical keyboard's text and backspace, then the field
    // is rewritten as clean text + cursor. `now` is unscaled seconds since start.
    void Frame(const input::Input& input, double now);
    void Draw(render::DrawList& list, Vec2 screen, float scale, double now) const;

    // Valid UTF-8 without control characters or "|", at most maxLength code points.
    static std::string CleanText(std::string_view text, std::size_t maxLength = kMaxLength);
    // The text without its last code point.
    static std::string DropLastCharacter(std::string_view text);

  private:
    void MakeKeys();
    void Refresh();
    InputController* router_ = nullptr;
    double now_ = 0;
};

}  // namespace apo::game
