/*
 * Derives the look of a body's atmosphere from its data: the drawn height, the disc's scale, layer
 * and texture, and a fade by camera distance. ConfigureAtmosphere relies on DrawnAtmosphereHeight
 * to decide whether there is anything to show.
 */
#include "terrain/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "terrain/body_terrain.h"

namespace apo::terrain {

double DrawnAtmosphereHeight(const orbits::CelestialBodyData& body) {
    const auto& a = body.atmosphereData;
    if (!a.hasAtmosphere) return 0;
    const double h = a.atmosphereHeightM * a.gradientHightMultiplier;
    // NaN, infinite and negative products become 0, which callers read as no atmosphere.
    return std::isfinite(h) && h > 0 ? h : 0;
}

bool HasDrawnAtmosphere(const orbits::CelestialBodyData& body) {
    return DrawnAtmosphereHeight(body) > 0;
}

noise::ColorGradient AtmosphereGradient(const orbits::CelestialBodyData& body) {
    std::vector<noise::ColorGradient::Key> keys;
    for (const auto& k : body.atmosphereData.atmosphereGradient) keys.push_back({k.time, k.color});
    return noise::ColorGradient(std::move(keys));
}

void ConfigureAtmosphere(AtmosphereDisc& disc, const orbits::CelestialBodyData& body) {
    const double drawn = DrawnAtmosphereHeight(body);
    disc.shown = drawn > 0;
    if (!disc.shown) {
        disc.scale = 1;
        // Returning here also avoids dividing by a zero height below; the remaining fields keep
        // their earlier values.
        return;
    }
    disc.scale = static_cast<float>(drawn + body.radius);
    // For a radius of 300000 and a drawn height of 100000, x is 3 + 1 = 4.
    disc.uv0Vertex0 = {static_cast<float>(body.radius / drawn) + 1, 0};
    const bool star = body.type == orbits::CelestialBodyData::Type::Star;
    disc.sortingLayer = star ? "Default" : "Back";
    disc.orderInLayer = star ? 500 : 0;
    disc.texture = GenerateAtmosphereTexture(AtmosphereGradient(body));
}

float SkyFadeAmount(float cameraDistance) {
    if (!std::isfinite(cameraDistance)) return cameraDistance > 0 ? 1.0f : 0.0f;
    // Maps 500 to 80000 onto 0 to 1. The power makes the fade rise early: a distance of 8450 gives
    // 0.1, which becomes about 0.5.
    const float x = std::clamp((std::max(cameraDistance, 500.0f) - 500.0f) / 79500.0f, 0.0f, 1.0f);
    return std::pow(x, 0.3f);
}

TerrainMesh UnitDiscMesh(int segments) {
    segments = std::clamp(segments, 3, 4096);
    TerrainMesh m;
    m.vertices.push_back({0, 0, 0});
    m.uv0.push_back({0, 0});
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * std::numbers::pi * i / segments;
        m.vertices.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
        m.uv0.push_back({1, 0});
    }
    for (int i = 0; i < segments; ++i) {
        m.triangles.push_back(0);
        m.triangles.push_back(1 + i);
        // The modulo closes the ring: with 3 segments the last triangle is 0, 3, 1.
        m.triangles.push_back(1 + (i + 1) % segments);
    }
    return m;
}

}  // namespace apo::terrain
