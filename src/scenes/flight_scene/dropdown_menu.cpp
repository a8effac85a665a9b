/*
 * Moves the menu's animation time towards its target, then matches the entries' touch holder and
 * drawing offsets to it.
 */
#include "scenes/flight_scene/dropdown_menu.h"

#include <algorithm>
#include <cmath>

#include "scenes/flight_scene/flight_input.h"

namespace apo::game::flight {

void DropdownMenu::Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    const float step = kSpeed * dt;
    time = time < target ? std::min(target, time + step) : std::max(target, time - step);
}

void UpdateDropdownMenu(FlightInput& input, float dt) {
    input.menu.Step(dt);
    // The holder follows the target, not the animation, so touches switch at once.
    if (input.HolderActive(kMenuHolder) != input.menu.Open())
        input.SetHolderActive(kMenuHolder, input.menu.Open());
    // The entries come down together from above the top edge, like a blind.
    float lowest = 0;
    for (const auto& group : input.uIColliders)
        for (const auto& b : group.colliders)
            if (b.holder == kMenuHolder) lowest = std::min(lowest, b.offset.y - b.size.y / 2);
    // Shut, the shift lifts the lowest edge to 0; with that edge at -300 and the menu half out,
    // entries are drawn 150 higher.
    const float shift = -lowest * (1 - input.menu.Fraction());
    for (auto& group : input.uIColliders)
        for (auto& b : group.colliders)
            if (b.holder == kMenuHolder) b.drawOffset = {0, shift};
}

}  // namespace apo::game::flight
