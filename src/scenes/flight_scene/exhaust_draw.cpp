#include "scenes/flight_scene/exhaust_draw.h"

#include <algorithm>
#include <cmath>

namespace apo::game::flight {
namespace {

using engine::Vec2;
using render::Color;

Color Lerp(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// One tongue of the flame: a triangle from the nozzle to its tip, or, when the ground comes
// first, the part of it above the ground.
void Tongue(render::DrawList& list, const Exhaust& e, float length, float width, Color inner,
            Color outer, int layer, int order) {
    if (!(length > 0)) return;
    const Vec2 side{-e.down.y, e.down.x};
    render::Mesh m;
    m.vertices = {{e.nozzle + side * (width / 2), inner, {}},
                  {e.nozzle - side * (width / 2), inner, {}}};
    if (e.ground < length) {
        const float t = std::max(0.0f, e.ground) / length;
        const Vec2 cut = e.nozzle + e.down * (length * t);
        const Color c = Lerp(inner, outer, t);
        const float w = width * (1 - t) / 2;
        m.vertices.push_back({cut - side * w, c, {}});
        m.vertices.push_back({cut + side * w, c, {}});
        m.indices = {0, 1, 2, 0, 2, 3};
    } else {
        m.vertices.push_back({e.nozzle + e.down * length, outer, {}});
    }
    m.sorting = {layer, order};
    list.Add(std::move(m));
}

// A soft round puff: opaque in the middle, clear at the edge.
void Puff(render::Mesh& m, Vec2 at, float radius, Color color) {
    constexpr int kSides = 10;
    const int centre = int(m.vertices.size());
    m.vertices.push_back({at, color, {}});
    for (int i = 0; i < kSides; ++i) {
        const float a = float(i) / kSides * 6.2831853f;
        m.vertices.push_back(
            {at + Vec2{std::cos(a), std::sin(a)} * radius, color.WithAlpha(0), {}});
    }
    for (int i = 0; i < kSides; ++i)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + i, centre + 1 + (i + 1) % kSides});
}

void Splash(render::DrawList& list, const Exhaust& e, int layer) {
    if (!(e.splashAlpha > 0.01f) || !std::isfinite(e.ground)) return;
    const Vec2 hit = e.nozzle + e.down * e.ground;
    const Vec2 n = e.groundNormal;
    const Vec2 along{-n.y, n.x};
    // A strong engine close to the ground throws its dust far and fast.
    const float strength = std::clamp(e.thrust / 150.0f, 0.15f, 4.0f);
    const float spread = (3 + 6 * std::sqrt(strength)) * (0.4f + 0.6f * e.splashAlpha);
    const float size = e.width * (0.6f + 0.5f * std::sqrt(strength));
    const double rate = 0.9 + 0.5 * std::sqrt(strength);
    render::Mesh m;
    constexpr int kPuffs = 7;
    for (int sideIndex = 0; sideIndex < 2; ++sideIndex) {
        const float side = sideIndex == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < kPuffs; ++k) {
            // Each puff leaves the hit point, drifts out along the ground, swells and thins.
            const double cycle = e.time * rate + (k + 0.5 * sideIndex) / kPuffs;
            const float phase = float(cycle - std::floor(cycle));
            const float r = size * (0.5f + 1.3f * phase);
            const Vec2 at = hit + along * (side * spread * phase) + n * (r * 0.45f);
            Puff(m, at, r, e.dust.WithAlpha(e.splashAlpha * 0.95f * (1 - phase * phase)));
        }
    }
    // The hot gas where the exhaust strikes.
    Puff(m, hit + n * (size * 0.2f), size * 0.9f,
         Color{1, 0.85f, 0.6f, std::min(1.0f, e.splashAlpha * 1.2f)});
    m.sorting = {layer, 0};
    list.Add(std::move(m));
}

}  // namespace

float SplashAlpha(float throttleRaw, float groundDistance, float reach) {
    if (!(reach > 0) || !(groundDistance < reach)) return 0;
    return std::clamp(throttleRaw, 0.0f, 1.0f) * (1 - std::max(0.0f, groundDistance) / reach);
}

void DrawExhaust(render::DrawList& list, const Exhaust& e, int flameLayer, int splashLayer) {
    const float len = e.length, w = e.width;
    Tongue(list, e, len, w, Color{1, 0.62f, 0.18f, 0.95f}, Color{1, 0.3f, 0.05f, 0}, flameLayer, 0);
    Tongue(list, e, len * 0.55f, w * 0.6f, Color{1, 0.95f, 0.7f, 1}, Color{1, 0.8f, 0.3f, 0},
           flameLayer, 1);
    // The plume that spreads in thick air; in vacuum only the core shows.
    if (e.plume > 0)
        Tongue(list, e, len * 0.8f, w * 1.5f, Color{1, 0.55f, 0.15f, 0.8f * e.plume},
               Color{1, 0.4f, 0.1f, 0}, flameLayer, -1);
    Splash(list, e, splashLayer);
}

}  // namespace apo::game::flight
