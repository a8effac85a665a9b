#pragma once
// Turns the platform's events into Input events: touch fingers (normalised positions scaled to
// the window), the left mouse button as one finger, keys and the wheel. Mouse events the
// platform makes up from touches are ignored, so a touch is never seen twice.

#include <functional>

#include "platform/input/input.h"

#include <string_view>

union SDL_Event;

namespace apo::input {

// Whether a key name as the game writes them (the platform's name in lower case, spaces as
// '_': "space", "return", "left_shift", ".") names a real key.
bool IsKeyName(std::string_view name);

class SdlInput {
  public:
    // windowSize gives the output size in pixels, to scale touch positions.
    SdlInput(Input& input, std::function<Vec2()> windowSize);
    // Tells the platform not to turn touches into mouse events and back.
    static void ConfigureHints();
    // True when the event was input.
    bool Handle(const SDL_Event& event);

  private:
    Vec2 FromTopLeft(float x, float y) const;
    Input& input_;
    std::function<Vec2()> windowSize_;
    bool mouseDown_ = false;
};

}  // namespace apo::input
