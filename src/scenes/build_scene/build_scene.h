#pragma once
// The Build scene: the build controller with its picker, grid, held parts, description panel,
// on-screen controls and touch router, drawn each frame. A design file named in a DesignToOpen
// service is loaded once when the scene starts (the game's --design option).

#include <string>

namespace apo::engine {
class Scene;
}

namespace apo::design {

struct DesignToOpen {
    std::string path;  // cleared once the design was opened
};

void PopulateBuildScene(engine::Scene& scene);

}  // namespace apo::design
