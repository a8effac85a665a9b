#pragma once
// The flight scene ("Game"): the controller, the touch router with the flight buttons, and the
// view that draws the world and the interface each frame.

namespace apo::engine {
class Scene;
}

namespace apo::game {

class Controller;

// Creates the scene's objects; returns the controller (owned by the scene).
Controller* PopulateFlightScene(engine::Scene& scene);

}  // namespace apo::game
