#pragma once
// A small scene that exercises drawing and input, used until (and beside) the game's scenes:
// rotating sprites, a line, a mesh, labels in Latin and Chinese, and a mark under each finger.

#include <string>

namespace apo::engine {
class SceneRegistry;
}

namespace apo::apoapsis {

void RegisterTestScene(engine::SceneRegistry& registry, const std::string& name);

}  // namespace apo::apoapsis
