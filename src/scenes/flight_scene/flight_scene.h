#pragma once
// The flight scene ("Game"): the controller, the touch router with the flight buttons, and the
// view that draws the world and the interface each frame.

namespace apo::engine {
class Engine;
class Scene;
}  // namespace apo::engine

namespace apo::game {

class Controller;

// Creates the scene's objects; returns the controller (owned by the scene).
Controller* PopulateFlightScene(engine::Scene& scene);
// The running flight scene's controller, or none when the engine runs another scene or none.
Controller* FindFlightController(const engine::Engine& engine);

}  // namespace apo::game
