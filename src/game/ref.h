#pragma once
// The process-wide registry through which every subsystem reaches the current scene's main
// objects and the few pieces of state many of them share. Scene objects are owned by their scene;
// the pointers here are published at scene start and are not read between scenes.

#include <functional>
#include <string>
#include <string_view>

#include "game/scene_type.h"
#include "orbits/double3.h"
#include "saving/save_key.h"

namespace apo::render {
class Camera;
}
namespace apo::orbits {
class CelestialBodyData;
class SolarSystem;
}
namespace apo::parts {
class Vessel;
}
namespace apo::terrain {
class PlanetManager;
}

namespace apo::game {

class Controller;
class InputController;
class Warning;
class Map;
class Saving;

struct Ref {
    // What a scene author fills in; copied into the statics by SceneStart.
    struct SceneObjects {
        render::Camera* camera = nullptr;
        InputController* inputController = nullptr;
        Warning* warning = nullptr;
        SceneType currentScene = SceneType::MainMenu;
        Controller* controller = nullptr;
        terrain::PlanetManager* planetManager = nullptr;
        Map* map = nullptr;
        orbits::CelestialBodyData* solarSystemRoot = nullptr;
        Saving* saving = nullptr;
    };

    static inline render::Camera* cam = nullptr;
    static inline InputController* inputController = nullptr;
    static inline Warning* warning = nullptr;
    static inline SceneType currentScene = SceneType::MainMenu;
    static inline SceneType lastScene = SceneType::MainMenu;
    static inline Controller* controller = nullptr;
    static inline terrain::PlanetManager* planetManager = nullptr;
    static inline Map* map = nullptr;
    static inline orbits::CelestialBodyData* solarSystemRoot = nullptr;
    static inline parts::Vessel* mainVessel = nullptr;
    static inline parts::Vessel* selectedVessel = nullptr;
    static inline bool timeWarping = false;
    static inline bool mapView = false;
    static inline double mainVesselHeight = 0;
    static inline double mainVesselTerrainHeight = 0;
    static inline float mainVesselAngleToPlanet = 0;
    static inline orbits::Double3 positionOffset;
    static inline orbits::Double3 velocityOffset;
    static inline Saving* saving = nullptr;
    static inline int connectionCheckId = 0;
    static inline bool openTutorial = false;
    static inline bool loadLaunchedRocket = false;
    static inline bool infiniteFuel = false;
    static inline bool noDrag = false;
    static inline bool unbreakableParts = false;
    static inline bool noGravity = false;
    static inline bool orbitInfo = false;

    // The bodies, loaded once at start-up (content that outlives every scene); may be none in
    // tools that need no bodies.
    static inline const orbits::SolarSystem* solarSystem = nullptr;
    // A body by its address (its name), or none.
    static orbits::CelestialBodyData* GetPlanetByName(std::string_view adress);

    // Runs the platform's scene load; installed by the application at start-up.
    static inline std::function<void(std::string_view sceneName)> sceneLoader;
    // Starts the sharing connection when it is not running; installed once sharing exists.
    static inline std::function<void()> startSharing;

    // Re-reads the cheat flags from the settings, then publishes the scene's objects.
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
