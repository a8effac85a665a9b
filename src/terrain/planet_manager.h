#pragma once
// The loaded body's terrain, atmosphere and launch pad, and the distant bodies in scaled space.
// Only one body at a time has real terrain; switching rebuilds it from the coarse ring. All of
// it runs headless: what is drawn is described (meshes, colours, positions) for the renderer.
//
// Scene frame: scene = global - positionOffset, global positions relative to the loaded body's
// centre, m. Scaled space: 1 unit = 10 km, centred on the loaded body.

#include <memory>
#include <string>
#include <vector>

#include "orbits/solar_system.h"
#include "terrain/atmosphere.h"
#include "terrain/chunk_set.h"
#include "terrain/planet_host.h"
#include "terrain/terrain_catalogue.h"

namespace apo::physics {
class World;
}

namespace apo::terrain {

class PlanetManager {
  public:
    struct LowRezPlanets {
        struct LowRezPlanet {
            const orbits::CelestialBodyData* planet = nullptr;
            std::unique_ptr<Chunk> meshHolder;  // the whole turn at the coarsest level
            Vec3 localPosition;                 // under the scaled holder, scaled units
            AtmosphereDisc atmosphere;          // under the model (shown only with one)
            float fadeStrength = 0;             // its terrain material's "_FadeStrength"
        };
        std::vector<LowRezPlanet> planets;
    };

    struct LaunchPad {
        bool shown = false;
        Vec3 position;  // scene
    };

    // Parts of the scene the manager moves: the terrain holder sits at -positionOffset.
    struct Holder {
        bool shown = true;
        Vec3 position;
    };

    static constexpr float kScaledSpaceScale = 1.0f / 10000;
    static constexpr float kPartsIntensity = 1.7f;

    // startAdress: the body the launch pad stands on. world may be null (no colliders); it
    // must outlive the manager, which removes its collider bodies from it.
    PlanetManager(const orbits::SolarSystem& system, const TerrainCatalogue& terrains,
                  PlanetHost& host, physics::World* world,
                  std::string startAdress = orbits::kHomeBodyName);
    ~PlanetManager();

    // Scene start: builds the scaled-space models.
    void Start();
    // Once per rendered frame.
    void Update();

    // Makes newPlanet the loaded body; newFocusPosition is the new point of interest relative
    // to its centre, m. A null body is refused (logged) and nothing changes.
    void SwitchLocation(const orbits::CelestialBodyData* newPlanet,
                        const orbits::Double3& newFocusPosition, bool showSwitchMsg,
                        bool fullyLoadTerrain, double unloadDistance);
    void ClearPlanet();
    void LoadPlanetAtmosphere(const orbits::CelestialBodyData& newPlanet);
    void UpdateAtmosphereFade();
    void ShowSwitchedPlanetMsg(const orbits::CelestialBodyData* newPlanet,
                               const orbits::CelestialBodyData* oldPlanet);
    void SetOtherTerrains();
    // One pass of chunk loading with the given body's levels (after loading a save).
    void FullyLoadTerrain(const orbits::CelestialBodyData& newPlanet);
    // The floating origin moved: place the terrain, pad and colliders for it.
    void UpdatePositionOffset(const orbits::Double3& newPlanetOffset);
    void PositionLowRezPlanets();

    const orbits::CelestialBodyData* loadedPlanet() const { return loaded_; }
    const BodyTerrain* loadedTerrain() const { return chunks_.Body(); }
    ChunkSet& chunks() { return chunks_; }
    const ChunkSet& chunks() const { return chunks_; }
    const AtmosphereDisc& atmosphereRenderer() const { return atmosphere_; }
    const TerrainMesh& atmosphereMesh() const { return discMesh_; }
    const LaunchPad& launchPad() const { return launchPad_; }
    const Holder& chuncksHolder() const { return chunksHolder_; }
    Holder& scaledHolder() { return scaledHolder_; }
    const LowRezPlanets& lowRezPlanets() const { return lowRez_; }
    float terrainFadeStrength() const { return terrainFade_; }  // "_FadeStrength"
    float partsIntensity() const { return partsIntensity_; }    // "_Intensity"
    const std::string& startAdress() const { return startAdress_; }

  private:
    const BodyTerrain& TerrainOf(const orbits::CelestialBodyData& body);
    void PlaceForOffset(const orbits::Double3& offset);

    const orbits::SolarSystem& system_;
    const TerrainCatalogue& terrains_;
    PlanetHost& host_;
    std::string startAdress_;
    const orbits::CelestialBodyData* loaded_ = nullptr;
    ChunkSet chunks_;
    AtmosphereDisc atmosphere_;
    TerrainMesh discMesh_;
    LaunchPad launchPad_;
    Holder chunksHolder_;
    Holder scaledHolder_;
    LowRezPlanets lowRez_;
    float terrainFade_ = 0;
    float partsIntensity_ = kPartsIntensity;
    // Bodies missing from the catalogue get a smooth sphere of their own radius.
    std::vector<std::unique_ptr<BodyTerrain>> fallbacks_;
};

}  // namespace apo::terrain
