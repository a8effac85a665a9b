#pragma once
// The tree of celestial bodies, owned in one place and loaded from authored data
// (content/solar_system.json). The global state holds one of these; orbit code only reads it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orbits/celestial_body_data.h"
#include "platform/json/json.h"

namespace apo::orbits {

class SolarSystem {
  public:
    // Builds and checks the tree; nullptr with a one-line reason in *error on any fault, so a
    // bad file is refused whole rather than half-used.
    static std::unique_ptr<SolarSystem> FromJson(const json::Json& document, std::string* error);
    static std::unique_ptr<SolarSystem> FromText(std::string_view text, std::string* error);
    static std::unique_ptr<SolarSystem> LoadFile(const std::string& path, std::string* error);
    // The solar system file in a content directory (the built-in one when contentDir is empty).
    static std::string FilePath(const std::string& contentDir = "");

    CelestialBodyData* root() const { return bodies_.empty() ? nullptr : bodies_.front(); }
    // Every body in tree order: the star, then each planet followed by its moons.
    const std::vector<CelestialBodyData*>& bodies() const { return bodies_; }
    // Quiet exact-name lookup over the whole tree.
    CelestialBodyData* Find(std::string_view name) const;
    // The game's lookup: star, planets, then their moons, exact case-sensitive match, with
    // the diagnostic log lines; nullptr when nothing matches.
    CelestialBodyData* GetPlanetByName(std::string_view adress) const;

  private:
    std::vector<std::unique_ptr<CelestialBodyData>> owned_;
    std::vector<CelestialBodyData*> bodies_;
};

// Reasons the tree is unfit for play (empty when it is fine): structure, unique names, finite
// positive sizes, clockwise circular orbits consistent with the parent's mass, moons' spheres of
// influence inside their planet's, an infinite sphere for the star, the home body "Earth", and
// everything within the map's reach.
std::vector<std::string> ValidateSolarSystem(const SolarSystem& system);

// Largest distance from the star the map can show, m.
inline constexpr double kMapMaxExtentM = 2e11;
inline constexpr const char* kHomeBodyName = "Earth";

}  // namespace apo::orbits
