#pragma once
// Small hand-built surfaces for the terrain tests, and the real content.

#include <memory>
#include <string>
#include <vector>

#include "orbits/solar_system.h"
#include "terrain/body_terrain.h"
#include "terrain/terrain_catalogue.h"

namespace apo::terrain::testing {

// One profile of the given values (height 1 m per unit value), no noise, levels halving from
// base down to `levels` of them with `samples` samples per chunk; chunk widths as for a body
// of radius 100 km.
inline TerrainData ProfileTerrain(std::vector<float> profile, int base, int levels,
                                  double samples = 16) {
    TerrainData d;
    d.heightMaps.push_back({"profile", true, 1, 1, {std::move(profile)}});
    d.baseChunckSize = base;
    d.maxTerrainHeight = 1;
    d.unitToAngle = 360 / (2 * 3.14159265358979323846 * (100000 + d.maxTerrainHeight));
    const int n = d.Length();
    double size = base;
    for (int i = 0; i < levels; ++i) {
        d.detailLevels.push_back({i == 0 ? 0.0 : 200000.0 / (1 << i), samples / size, size,
                                  static_cast<float>(size / n * 360)});
        size /= 2;
    }
    return d;
}

inline TerrainData FlatData(int n, int base, int levels, double samples = 16) {
    return ProfileTerrain(std::vector<float>(n, 0.0f), base, levels, samples);
}

// A constant curve: the shaped noise is exactly `value` whatever the noise does.
inline noise::Curve Constant(float value) {
    return noise::Curve({{0, value, 0, 0}});
}

struct Content {
    std::unique_ptr<orbits::SolarSystem> system;
    std::unique_ptr<TerrainCatalogue> terrains;
};

// Loaded once per test program: the real solar system and every body's terrain.
inline const Content& LoadContent() {
    static const Content content = [] {
        Content c;
        std::string error;
        c.system = orbits::SolarSystem::LoadFile(orbits::SolarSystem::FilePath(), &error);
        if (c.system) c.terrains = TerrainCatalogue::Load(*c.system);
        return c;
    }();
    return content;
}

}  // namespace apo::terrain::testing
