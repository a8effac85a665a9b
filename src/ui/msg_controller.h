#pragma once
// The transient message line: one text at a time, shown fully for all but its last second and
// then faded out. A new message replaces the old one at once and gets its full time.

#include <algorithm>
#include <string>
#include <string_view>

namespace apo::game {

class MsgController {
  public:
    // The scene's message line; none between scenes.
    static inline MsgController* main = nullptr;

    static constexpr float defaultDisplayTime = 3.5f;

    static void ShowMsg(std::string_view msgText) { ShowMsg(msgText, defaultDisplayTime, true); }
    static void ShowMsg(std::string_view msgText, bool showMsg) {
        ShowMsg(msgText, defaultDisplayTime, showMsg);
    }
    static void ShowMsg(std::string_view msgText, float displayTime, bool showMsg);

    // Advances the fade; call at the end of every rendered frame.
    void EndOfFrame(float frameTime);

    bool Visible() const { return visible_; }
    const std::string& Text() const { return text_; }
    // Alpha of the text: 1 until the last second, then falling to 0.
    float Alpha() const;

    void Show(std::string_view msgText, float displayTime);

    // Where the scene wants the line, in screen pixels: the centre of the text and the widest
    // it may be (it shrinks to fit). Negative: centred at 78% of the height, the screen's width
    // less a margin. A scene that knows where its own texts are keeps the line clear of them.
    float lineX = -1, lineY = -1, lineWidth = -1;
    // The scene has no room for the line just now (a menu fills the screen): it waits unseen,
    // its time running, until there is.
    bool lineHeld = false;
    // The line's text size on a screen this wide, and half the height its line takes.
    static float TextSize(float screenWidth) { return std::clamp(screenWidth / 22, 26.0f, 44.0f); }
    static float HalfHeight(float screenWidth) { return TextSize(screenWidth) * 0.7f; }

  private:
    std::string text_;
    float remaining_ = 0;
    bool visible_ = false;
};

}  // namespace apo::game
