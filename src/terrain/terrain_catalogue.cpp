/*
 * Loads one terrain per body and files it under the body's name. A bad path or failed load takes
 * the same route to a smooth sphere, so each body that is not filtered out gets an entry.
 */
#include "terrain/terrain_catalogue.h"

#include "platform/log/log.h"
#include "terrain/terrain_file.h"

namespace apo::terrain {

std::unique_ptr<TerrainCatalogue> TerrainCatalogue::Load(const orbits::SolarSystem& system,
                                                         const std::string& contentDir,
                                                         const std::string& onlyBody) {
    auto out = std::make_unique<TerrainCatalogue>();
    const std::string dir = contentDir.empty() ? std::string(APOAPSIS_CONTENT_DIR) : contentDir;
    for (const orbits::CelestialBodyData* body : system.bodies()) {
        if (!onlyBody.empty() && body->bodyName != onlyBody) continue;
        const auto& ref = body->terrainData;
        // Stays without data when the path is refused, which leads to the fallback below.
        TerrainLoad load;
        // The file name comes from data; keep it inside the content directory.
        if (!IsSafeContentPath(ref.terrainFile)) {
            load.error = "terrain file name \"" + ref.terrainFile +
                         "\" is not a plain path inside the content directory";
        } else {
            load = LoadTerrainFile(dir + "/" + ref.terrainFile, body->radius);
        }
        TerrainData data;
        if (load.data) {
            data = std::move(*load.data);
        } else {
            log::Error("terrain of ", body->bodyName, ": ", load.error, "; using a smooth sphere");
            // Kept as well as logged, so callers can list what failed after loading.
            out->problems_.push_back({body->bodyName, load.error});
            data = FlatTerrain(body->radius);
        }
        // Notes do not trigger the fallback; they are recorded whether or not the load gave data.
        for (const auto& note : load.notes) {
            log::Warning("terrain of ", body->bodyName, ": ", note);
            out->notes_.push_back({body->bodyName, note});
        }
        // The look of the ground is named by the body itself.
        data.terrainMaterial = ref.terrainMaterial;
        data.mapMaterial = ref.mapMaterial;
        data.terrainColor = ref.terrainColor;
        data.mapColor = ref.mapColor;
        // The materials and colours were set after the load, so they override the file's and also
        // dress a fallback sphere.
        out->Put(std::make_unique<BodyTerrain>(body->bodyName, body->radius, std::move(data)));
    }
    return out;
}

const BodyTerrain* TerrainCatalogue::Find(const std::string& bodyName) const {
    auto it = terrains_.find(bodyName);
    // Null covers bodies skipped by onlyBody too.
    return it == terrains_.end() ? nullptr : it->second.get();
}

const BodyTerrain* TerrainCatalogue::Find(const orbits::CelestialBodyData* body) const {
    return body ? Find(body->bodyName) : nullptr;
}

void TerrainCatalogue::Put(std::unique_ptr<BodyTerrain> terrain) {
    std::string name = terrain->BodyName();
    // Replacing an entry destroys the old terrain, so pointers from Find and chunks built on it
    // must be gone first.
    terrains_[name] = std::move(terrain);
}

}  // namespace apo::terrain
