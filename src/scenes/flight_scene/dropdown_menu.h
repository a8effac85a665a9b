#pragma once
// The flight menu's drop-down: an animation time that runs towards its target (kOpen when open,
// 0 when shut). The entries take touches as soon as the menu is opened, at their final places,
// and are drawn coming down from above the screen's top edge while the time runs.

#include "platform/engine/vector.h"

namespace apo::game::flight {

class FlightInput;

struct DropdownMenu {
    static constexpr float kOpen = 1.4f;
    // Animation time per second: fully open in 0.2 s.
    static constexpr float kSpeed = kOpen / 0.2f;

    float time = 0;
    float target = 0;

    void Toggle() { target = target == 0 ? kOpen : 0; }
    void Close() { target = 0; }
    void Step(float dt);
    bool Open() const { return target > 0; }
    // 0 shut .. 1 fully out.
    float Fraction() const { return time / kOpen; }
};

inline constexpr const char* kMenuHolder = "Menu";
inline constexpr const char* kMenuButton = "Menu Button";

// Runs the animation and keeps the entries' holder and drawing offsets in step with it.
void UpdateDropdownMenu(FlightInput& input, float dt);

}  // namespace apo::game::flight
