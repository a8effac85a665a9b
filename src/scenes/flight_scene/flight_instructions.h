#pragma once
// Where the flight's instruction overlays sit and what they point at: the parts overlay at the
// craft's lowest engine, the toggle-throttle and slide-throttle overlays at the throttle
// controls, the map overlay at the map button and the time-warp overlay at the faster button.
// Panels keep clear of the readout, the message line and the other controls.

#include <vector>

#include "ui/instruction_panel.h"
#include "ui/instructions.h"

namespace apo::render {
class DrawList;
}

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

class FlightInput;

struct PlacedCallout {
    Instruction which;
    Callout callout;
    CalloutLayout layout;
};

// The overlays showing now, laid out on this screen (none while the map is open, where only
// the map's own controls are).
std::vector<PlacedCallout> LayOutFlightInstructions(const FlightInput& input,
                                                    const Controller& controller, Vec2 screen,
                                                    const TextWidth& width);

void DrawFlightInstructions(render::DrawList& list, const FlightInput& input,
                            const Controller& controller, Vec2 screen, double now);

}  // namespace apo::game::flight
