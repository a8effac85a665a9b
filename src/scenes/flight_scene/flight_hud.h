#pragma once
// The flight interface: the buttons the touch router hit-tests, the layout of the fuel gauges
// and the context-button column, and the drawing of all of it in screen pixels (origin
// bottom-left). Interface units are pixels on a 720-pixel-wide portrait screen, scaled by
// uiScale.

#include <string>
#include <vector>

#include "parts/resource.h"
#include "platform/render/draw_list.h"
#include "scenes/flight_scene/craft_framing.h"
#include "ui/input_controller.h"

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

class FlightInput;

// The gauge column of the main vessel, up from the corner: solid fuel (boosters), then fuel,
// then power, so that read from the top the fuel tanks come before the boosters; each with
// the y of its icon, a label above the last icon of each kind, with a gap before each new
// kind for it. Icon units (0.32 per icon).
struct FuelIconLayout {
    struct Icon {
        std::size_t group = 0;  // index into the vessel's resource groups
        parts::Resource::Type type = parts::Resource::Type::Fuel;
        float y = 0;
    };
    std::vector<Icon> icons;
    bool fuelLabelShown = false;
    float fuelLabelY = 0;
    bool solidFuelLabelShown = false;
    float solidFuelLabelY = 0;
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

// The gauge column on the screen (pixels; empty without a main vessel or while the recovery
// summary hides it), for keeping other panels clear of it.
PixelRect FuelColumnRect(const Controller& controller, float uiScale);

// The screen rectangles of the controls that stay up while flying (the top row, the turn and
// throttle controls, the RCS pad while it shows, the context column), for framing the craft
// clear of them. The open menu's entries, the recovery panel and the keyboard are left out:
// they come and go over a held flight.
std::vector<PixelRect> FlightControlRects(const FlightInput& input, Vec2 screen);

void DrawFlightHud(render::DrawList& list, const FlightInput& input, const Controller& controller,
                   Vec2 screen, double now);

}  // namespace apo::game::flight
