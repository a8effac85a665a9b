#pragma once
// One star, planet or moon. Bodies form a fixed tree owned by a SolarSystem and never change
// at run time. Bodies other than the star circle their parent, starting on +x at time 0, as a
// pure function of global game time (s). Heights named ...Km are kilometres, ...M metres,
// orbitHeightMm megametres; `mass` is the gravitational parameter (m^3/s^2).

#include <array>
#include <string>
#include <vector>

#include "orbits/double3.h"

namespace apo::orbits {

class CelestialBodyData {
  public:
    enum class Type { Star = 0, Planet = 1, Moon = 2 };

    using Color = std::array<float, 4>;  // RGBA, 0..1

    struct GradientKey {
        float time = 0;  // 0 at the surface, 1 at the top of the drawn atmosphere
        Color color{1, 1, 1, 1};
    };

    struct AtmosphereData {
        bool hasAtmosphere = false;
        double atmosphereHeightKm = 0;
        double atmosphereHeightM = 0;
        double atmoDensity = 0;
        double atmoCurvePow = 0;
        float shadowIntensity = 0;
        float maxAtmosphereFade = 0;
        std::vector<GradientKey> atmosphereGradient;
        double gradientHightMultiplier = 1;
        Color closeColor{0, 0, 0, 0};
        Color farColor{0, 0, 0, 0};
    };

    // What the terrain and map code need to find this body's surface description; the terrain
    // description itself lives in its own file, keyed by body name.
    struct TerrainReference {
        std::string terrainFile;  // relative to the content directory
        std::string terrainMaterial;
        std::string mapMaterial;
        Color terrainColor{1, 1, 1, 1};
        Color mapColor{1, 1, 1, 1};
        // The ground as seen up close: the surface, the soil a few metres under it and the rock
        // deeper down. Optional; without them the flight view makes them from terrainColor.
        bool hasGroundColors = false;
        Color surfaceColor{1, 1, 1, 1};
        Color soilColor{1, 1, 1, 1};
        Color rockColor{1, 1, 1, 1};
    };

    struct OrbitData {
        double orbitHeightMm = 0;
        double SOIMultiplier = 0;
        double orbitalVelocity = 0;  // m/s, signed like _meanMotion
        double SOI = 0;              // m; infinite for the star
        double _meanMotion = 0;      // rad/s; negative is clockwise
        double _period = 0;
        std::string periodString;

        double orbitHeightM() const { return orbitHeightMm * 1000000; }
    };

    struct MapData {
        double hideNameMultiplier = 1;
        double showClosestApproachDistance = 0;
    };

    std::string bodyName;
    Type type = Type::Planet;
    double diameterKm = 0;
    double surfaceGravity = 0;
    double mass = 0;
    double cameraSwitchHeightKm = 0;
    double minTimewarpHeightKm = 0;
    double cameraSwitchHeightM = 0;
    double radius = 0;
    AtmosphereData atmosphereData;
    TerrainReference terrainData;
    CelestialBodyData* parentBody = nullptr;
    std::vector<CelestialBodyData*> satellites;
    OrbitData orbitData;
    MapData mapData;

    // Position and velocity relative to the parent at global time `time`.
    Double3 GetPosOut(double time) const;
    Double3 GetVelOut(double time) const;
    // Position relative to the star at global time `time`.
    Double3 GetSolarSystemPosition(double time) const;
    bool ParentHasThisBodyAsSatellite() const;
    // Indices into satellites from the root: [] star, [i] planet, [j, i] moon.
    std::vector<int> GetAdress() const;
};

const char* TypeName(CelestialBodyData::Type type);

}  // namespace apo::orbits
