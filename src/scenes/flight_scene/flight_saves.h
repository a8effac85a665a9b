#pragma once
// The flight menu's named flights: the save and load entries of the drop-down and what the save
// and load menus list, save, load, rename and delete (the list stored under "GameQuicksaves").

#include "ui/save_menu.h"

namespace apo::game {
class Controller;
}

namespace apo::game::flight {

class FlightInput;

inline constexpr const char* kLoadGameButton = "Load Game Button";

SaveMenu::List FlightSaveList(Controller& controller);
// Adds the save and load entries to the drop-down menu, under its other entries.
void AddSaveEntries(FlightInput& input);

}  // namespace apo::game::flight
