#pragma once
// The Build scene's named designs: what its save and load menus list, save, load, rename and
// delete (the list stored under "BuildQuicksaves"), and its save, load and clear buttons.

#include <vector>

#include "ui/input_controller.h"
#include "ui/save_menu.h"

namespace apo::design {

class Build;

game::SaveMenu::List BuildSaveList(Build& build);
// Save, load and clear, in a row in the top right corner.
std::vector<game::InputController::BoxCollider> BuildSaveButtons(Build& build);

}  // namespace apo::design
