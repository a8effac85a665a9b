#pragma once
// The flight interface: the buttons the touch router hit-tests, the layout of the fuel gauges
// and the context-button column, and the drawing of all of it in screen pixels (origin
// bottom-left). Interface units are pixels on a 720-pixel-wide portrait screen, scaled by
// uiScale.

#include <string>
#include <vector>

#include "parts/resource.h"
#include "platform/render/draw_list.h"
#include "ui/input_controller.h"

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

class FlightInput;

// The gauge column of the main vessel: fuel groups first, then power groups, each with the
// y of its icon; labels above the last icon of their kind. Icon units (0.32 per icon).
struct FuelIconLayout {
    struct Icon {
        std::size_t group = 0;  // index into the vessel's resource groups
        parts::Resource::Type type = parts::Resource::Type::Fuel;
        float y = 0;
    };
    std::vector<Icon> icons;
    bool fuelLabelShown = false;
    float fuelLabelY = 0;
    bool powerLabelShown = false;
    float powerLabelY = 0;
};
FuelIconLayout LayOutFuelIcons(const std::vector<parts::Resource::Type>& groupTypes);

// The context column under the readout (interface units, y down from the top; 100 = hidden).
struct VesselButtonsLayout {
    float switchY = 100;
    float recoverY = 100;
    float destroyY = 100;
    Vec2 warpCounter;
};
VesselButtonsLayout LayOutVesselButtons(bool switchWanted, bool recoverPossible,
                                        bool destroyPossible);

// Builds the button groups of the flight scene on the router, wired to the controller.
void AddFlightButtons(FlightInput& input, Controller& controller);
// Shows the RCS pad and the menu as the state asks; keeps the router's screen and scale.
void UpdateFlightButtons(FlightInput& input, const Controller& controller, Vec2 screen);

void DrawFlightHud(render::DrawList& list, const FlightInput& input, const Controller& controller,
                   Vec2 screen, double now);

}  // namespace apo::game::flight
