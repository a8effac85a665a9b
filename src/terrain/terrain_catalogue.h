#pragma once
// The surface of every body of the solar system, loaded once from the content directory
// (content/terrain/<bodyName>.json, as named by each body). A body whose description is
// missing or broken gets a smooth sphere and a logged reason, so play goes on.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbits/solar_system.h"
#include "terrain/body_terrain.h"

namespace apo::terrain {

class TerrainCatalogue {
  public:
    struct Problem {
        std::string bodyName;
        std::string text;
    };

    // contentDir empty: the built-in content directory. onlyBody non-empty: just that body
    // (tools that look at one body need not make them all).
    static std::unique_ptr<TerrainCatalogue> Load(const orbits::SolarSystem& system,
                                                  const std::string& contentDir = "",
                                                  const std::string& onlyBody = "");

    // nullptr for a name the catalogue does not hold.
    const BodyTerrain* Find(const std::string& bodyName) const;
    const BodyTerrain* Find(const orbits::CelestialBodyData* body) const;
    // Bodies that fell back to a smooth sphere, and values that were mended on load.
    const std::vector<Problem>& Problems() const { return problems_; }
    const std::vector<Problem>& Notes() const { return notes_; }

    // For tests and tools: adds or replaces one body's terrain.
    void Put(std::unique_ptr<BodyTerrain> terrain);

  private:
    std::map<std::string, std::unique_ptr<BodyTerrain>, std::less<>> terrains_;
    std::vector<Problem> problems_;
    std::vector<Problem> notes_;
};

}  // namespace apo::terrain
