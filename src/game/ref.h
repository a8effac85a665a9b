#pragma once
// The process-wide scene-flow registry: which scene runs and which ran before, the scene loader,
// the few scene objects every scene's interface reaches (camera, touch router, dialog), the
// solar system loaded once at start-up, and the preference store's whole records. No
// simulation reads it; what a flight shares lives in its flight world.

#include <functional>
#include <string>
#include <string_view>

#include "game/save_key.h"
#include "game/scene_type.h"

namespace apo::render {
class Camera;
}
namespace apo::orbits {
class CelestialBodyData;
class SolarSystem;
}  // namespace apo::orbits

namespace apo::game {

class InputController;
class Warning;

struct Ref {
    // What a scene author fills in; copied into the statics by SceneStart.
    struct SceneObjects {
        render::Camera* camera = nullptr;
        InputController* inputController = nullptr;
        Warning* warning = nullptr;
        SceneType currentScene = SceneType::MainMenu;
    };

    static inline render::Camera* cam = nullptr;
    static inline InputController* inputController = nullptr;
    static inline Warning* warning = nullptr;
    static inline SceneType currentScene = SceneType::MainMenu;
    static inline SceneType lastScene = SceneType::MainMenu;
    static inline bool openTutorial = false;
    static inline bool loadLaunchedRocket = false;

    // The bodies, loaded once at start-up (content that outlives every scene); may be none in
    // tools that need no bodies.
    static inline const orbits::SolarSystem* solarSystem = nullptr;
    // A body by its address (its name), or none.
    static orbits::CelestialBodyData* GetPlanetByName(std::string_view adress);

    // Runs the platform's scene load; installed by the application at start-up.
    static inline std::function<void(std::string_view sceneName)> sceneLoader;
    // Starts the sharing connection when it is not running; installed once sharing exists.
    static inline std::function<void()> startSharing;

    // Publishes the scene's objects.
    static void SceneStart(const SceneObjects& objects);
    // Records the running scene as lastScene and asks for the new one (loaded at end of frame).
    static void LoadScene(SceneType sceneToLoad);

    static void SaveJsonString(std::string_view jsonString, saving::SaveKey fileName);
    static std::string LoadJsonString(saving::SaveKey fileName);
    static bool FileExists(saving::SaveKey fileName);
    static void DeleteFile(saving::SaveKey fileName);

    // Clears the scene pointers (called when a scene unloads, so nothing dangles).
    static void ClearSceneObjects();
};

}  // namespace apo::game
