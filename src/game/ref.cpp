/*
 * Carries scenes from one to the next and passes whole text records to and from the preference
 * store. A starting scene publishes its objects through SceneStart, LoadScene notes which scene is
 * being left, and ClearSceneObjects drops the pointers again.
 */
#include "game/ref.h"

#include "orbits/solar_system.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace apo::game {

void Ref::SceneStart(const SceneObjects& objects) {
    cam = objects.camera;
    inputController = objects.inputController;
    warning = objects.warning;
    currentScene = objects.currentScene;

    if (startSharing) startSharing();
}

void Ref::LoadScene(SceneType sceneToLoad) {
    // Written before the loader runs, so the next scene can tell where it was entered from; a
    // caller may overwrite it afterwards. currentScene stays as it is until the next SceneStart.
    lastScene = currentScene;
    if (sceneLoader) {
        sceneLoader(SceneName(sceneToLoad));
    } else {
        log::Warning("scene load of ", SceneName(sceneToLoad), " asked with no scene loader");
    }
}

void Ref::SaveJsonString(std::string_view jsonString, saving::SaveKey fileName) {
    auto& store = prefs::Global();
    store.SetString(saving::SaveKeyName(fileName), jsonString);
    store.Flush();
}

std::string Ref::LoadJsonString(saving::SaveKey fileName) {
    // A missing record reads as an empty string, just like a record stored empty; FileExists asks
    // for the key itself.
    return prefs::Global().GetString(saving::SaveKeyName(fileName), "");
}

bool Ref::FileExists(saving::SaveKey fileName) {
    return prefs::Global().HasKey(saving::SaveKeyName(fileName));
}

void Ref::DeleteFile(saving::SaveKey fileName) {
    prefs::Global().DeleteKey(saving::SaveKeyName(fileName));
}

orbits::CelestialBodyData* Ref::GetPlanetByName(std::string_view adress) {
    if (!solarSystem) {
        log::Warning("no solar system loaded; no body named ", adress);
        return nullptr;
    }
    return solarSystem->GetPlanetByName(adress);
}

void Ref::ClearSceneObjects() {
    cam = nullptr;
    inputController = nullptr;
    warning = nullptr;
}

}  // namespace apo::game
