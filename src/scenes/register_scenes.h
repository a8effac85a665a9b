#pragma once
// Registers the game's three scenes with the engine and connects the scene flow to it.

namespace apo::engine {
class Engine;
}

namespace apo::game {

void RegisterScenes(engine::Engine& engine);

}  // namespace apo::game
