/*
 * Translates SDL events into calls on an Input, with the left mouse button played as one more
 * finger. Positions are turned from SDL's top-left origin into pixels counted from the bottom
 * left, using the window size asked for at that moment. mouseDown_ ties the mouse cases together:
 * motion and release count only after a press. Handle returns true for the events it takes and
 * false for the rest.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <cctype>
#include <string>

namespace apo::input {

namespace {
std::string KeyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    if (name.empty()) return "unknown";
    for (char& c : name) {
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}
}  // namespace

// Looks the name up in SDL and turns the key back into a name, which must match exactly.
// "left_shift" becomes "left shift", finds the key and returns as "left_shift". "Space" finds a
// key as well, but comes back as "space" and is refused, since key events would not report that
// spelling.
bool IsKeyName(std::string_view name) {
    if (name.empty()) return false;
    std::string platform(name);
    for (char& c : platform)
        if (c == '_') c = ' ';
    const SDL_Keycode key = SDL_GetKeyFromName(platform.c_str());
    return key != SDLK_UNKNOWN && KeyName(key) == name;
}

SdlInput::SdlInput(Input& input, std::function<Vec2()> windowSize)
    : input_(input), windowSize_(std::move(windowSize)) {}

// Stops SDL from making mouse events out of touches and touches out of mouse events; otherwise one
// press could arrive as two fingers.
void SdlInput::ConfigureHints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

Vec2 SdlInput::FromTopLeft(float x, float y) const {
    const Vec2 size = windowSize_ ? windowSize_() : Vec2{0, 0};
    // In a window 720 high, y 20 from the top becomes 700. Without a size callback the height is 0
    // and y comes out negated.
    return {x, size.y - y};
}

bool SdlInput::Handle(const SDL_Event& e) {
    const Vec2 size = windowSize_ ? windowSize_() : Vec2{0, 0};
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: (0.25, 0.25) in 1280 by 720
            // becomes (320, 540).
            const Vec2 p{e.tfinger.x * size.x, (1.0f - e.tfinger.y) * size.y};
            const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN)
                input_.FingerDown(id, p);
            else if (e.type == SDL_FINGERMOTION)
                input_.FingerMove(id, p);
            else
                input_.FingerUp(id, p);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            mouseDown_ = true;
            input_.FingerDown(Input::kMouseFinger, FromTopLeft(static_cast<float>(e.button.x),
                                                               static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            // Motion with no button held is hovering, which has no counterpart among touches.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
            input_.FingerMove(Input::kMouseFinger, FromTopLeft(static_cast<float>(e.motion.x),
                                                               static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            // After a loss of focus mouseDown_ is already false, so the late release is not taken.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                return false;
            mouseDown_ = false;
            input_.FingerUp(Input::kMouseFinger, FromTopLeft(static_cast<float>(e.button.x),
                                                             static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            float dy = e.wheel.preciseY;
            // A flipped wheel reports the opposite sign, so it is turned back to keep one meaning
            // for WheelDelta.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            input_.Wheel(dy);
            return true;
        }
        case SDL_KEYDOWN:
            // Repeats of a held key are taken but not pushed, so an observer of the Input sees a
            // single press.
            if (e.key.repeat == 0) input_.KeyDown(KeyName(e.key.keysym.sym));
            return true;
        case SDL_KEYUP:
            input_.KeyUp(KeyName(e.key.keysym.sym));
            return true;
        case SDL_TEXTINPUT:
            // Committed text, after any input method has composed it.
            input_.Text(e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Cleared along with CancelAll, or later motion would go on pushing moves for a
                // finger that has been cancelled.
                mouseDown_ = false;
                input_.CancelAll();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace apo::input
